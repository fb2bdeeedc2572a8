#!/usr/bin/env bash
# The verbs that keep a collection, on a copy of the examples: a list and a
# topic saved with LF line ends stop the program, whose message names
# `quillory-topic fix`; fix mends them, move and rename put a topic first
# under a new name, edit changes a card through a scripted editor (after an
# error and a second go), and the program then drills that topic through a
# pipe with every answer taken from the file as it now is.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$here/../../examples" "$dir/examples"
cd "$dir/examples"

fail() { echo "FAIL: $*" >&2; exit 1; }

for file in DATLOC.DAT WEATHER.DAT; do
  tr -d '\r' <"$file" >lf.tmp && mv lf.tmp "$file"
done
status=0
(printf 'ns  '; sleep 1) | timeout 60 "$bin" >/dev/null 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "the LF-only list: status $status"
grep -q 'its fields must end with CR LF: quillory-topic fix DATLOC.DAT mends them$' err.txt ||
  fail "the program's message: $(cat err.txt)"

"$tool" fix --dry-run >dry.txt || fail "fix --dry-run: $(cat dry.txt)"
grep -qx 'DATLOC.DAT:1-13: the lines end with LF alone: CR LF once mended' dry.txt || fail "$(cat dry.txt)"
grep -qx 'WEATHER.DAT:1-9: the lines end with LF alone: CR LF once mended' dry.txt || fail "$(cat dry.txt)"
"$tool" fix >fix.txt || fail "fix: $(cat fix.txt)"
grep -qx 'quillory-topic: 2 files mended' fix.txt || fail "$(cat fix.txt)"
diff <(tr -d '\r' <DATLOC.DAT) <(tr -d '\r' <"$here/../../examples/DATLOC.DAT") >/dev/null ||
  fail "fix changed more than the line ends"
cmp -s DATLOC.DAT "$here/../../examples/DATLOC.DAT" || fail "the list is not as it was"
"$tool" check --quiet || fail "check after fix"

"$tool" move WEATHER.DAT A >/dev/null || fail "move"
"$tool" rename a "Clouds and winds" >/dev/null || fail "rename"

# The editor's first go leaves no card; the second changes one definition.
cat >editor.sh <<'SH'
#!/bin/sh
if [ ! -e first-go.tsv ]; then mv "$1" first-go.tsv; : >"$1"; exit 0; fi
sed 's/A cloud that touches the ground/Cloud on the ground/' first-go.tsv >"$1"
SH
chmod +x editor.sh
printf 'y\n' | TMPDIR="$dir" VISUAL="$PWD/editor.sh" "$tool" edit "Clouds and winds" >edit.txt 2>edit.err ||
  fail "edit: $(cat edit.err)"
grep -q 'no cards' edit.err || fail "edit's error: $(cat edit.err)"
grep -q 'edit again? \[Y/n\]' edit.err || fail "edit's question: $(cat edit.err)"
grep -qx 'quillory-topic: 8 cards written to WEATHER.DAT (code page 437)' edit.txt ||
  fail "edit: $(cat edit.txt)"

! ls "$dir"/quillory-topic-* >/dev/null 2>&1 || fail "edit left its text behind"

# Given up after an error, an edit writes nothing and keeps the text.
cp WEATHER.DAT weather.before
status=0
printf 'n\n' | TMPDIR="$dir" EDITOR="sh -c ': >\"\$0\"'" VISUAL= "$tool" edit A \
  >/dev/null 2>edit.err || status=$?
[ "$status" -eq 1 ] || fail "edit given up: status $status"
grep -q 'WEATHER.DAT was left as it was; the text is kept in' edit.err || fail "$(cat edit.err)"
cmp -s WEATHER.DAT weather.before || fail "edit given up changed the topic"
rm -f "$dir"/quillory-topic-*

"$tool" list --format tsv >list.tsv
[ "$(head -1 list.tsv)" = "$(printf 'A\tClouds and winds\tWEATHER.DAT\t8\tcode page 437\tok')" ] ||
  fail "list: $(cat list.tsv)"

python3 - "$bin" "$here/lib" <<'PY'
import sys

binary, lib = sys.argv[1], sys.argv[2]
sys.path.insert(0, lib)
import review_answers as ra
from piped_program import PipedProgram

topic = ra.read_topic(".", "WEATHER.DAT", "cp437")
if topic.get("Fog") != "Cloud on the ground":
    sys.exit("FAIL: the edited card: %r" % topic)
program = PipedProgram([binary], encoding="cp437", label="topic A: ")
program.answer_options("n", "s")
program.wait_for("A. Clouds and winds.\r\n")
program.send("a")
program.wait_for("Reading .\\WEATHER.DAT\r\n")
for _ in topic:
    rows = program.wait_for("Which choice is most correct?").split("\r\n")
    try:
        term, right = ra.right_letter(rows, topic)
    except (AssertionError, KeyError) as e:
        program.fail("a question the topic does not explain: %r" % (e,))
    program.send(right)
    program.wait_for("Press any key to proceed.\r\n")
    program.send(" ")
program.check_report(("You defined 8 terms.", "Terms defined incorrectly: 0",
                      "You defined 100 percent correctly."))
program.quit()
print("ok: a topic drilled after fix, move, rename and edit")
PY

# A card that code page 437 cannot hold makes the topic UTF-8.
printf '#!/bin/sh\nsed -i "s/^Fog\t/Fog \342\230\201\t/" "$1"\n' >utf8.sh
chmod +x utf8.sh
TMPDIR="$dir" VISUAL="$PWD/utf8.sh" "$tool" edit A >edit.txt 2>edit.err ||
  fail "edit to UTF-8: $(cat edit.err)"
grep -q 'written to WEATHER.DAT (UTF-8: ' edit.txt || fail "$(cat edit.txt)"
"$tool" export A | grep -q $'^Fog ☁\tCloud on the ground$' || fail "$("$tool" export A)"
printf '\xef\xbb\xbf' | cmp -s -n 3 - WEATHER.DAT || fail "no UTF-8 mark"

echo "ok: edit gave up with nothing written, and moved a topic to UTF-8"

# An import --replace of the topic, and a second edit of it, while its text is
# in the editor: each of them is kept, and so is the first edit's text.
"$tool" export A >replacing.tsv
printf 'Hail\tIce from the sky\n' >>replacing.tsv
cat >meanwhile.sh <<SH
#!/bin/sh
sh -c "\$MEANWHILE" </dev/null >/dev/null
sed -i "s/^Fog ☁/Mist/" "\$1"
SH
chmod +x meanwhile.sh
for meanwhile in "$tool import replacing.tsv --replace A" \
  "VISUAL='sed -i s/ground/grass/' $tool edit A"; do
  cp WEATHER.DAT weather.before
  status=0
  MEANWHILE="$meanwhile" TMPDIR="$dir" VISUAL="$PWD/meanwhile.sh" "$tool" edit A \
    >edit.txt 2>edit.err </dev/null || status=$?
  [ "$status" -eq 1 ] || fail "edit over ($meanwhile): status $status: $(cat edit.err)"
  grep -q 'WEATHER.DAT changed while it was edited' edit.err || fail "$(cat edit.err)"
  ! cmp -s WEATHER.DAT weather.before || fail "the change made meanwhile ($meanwhile) was lost"
  kept=$(sed -n 's/.*your text is kept in //p' edit.err)
  grep -q $'^Mist\t' "$kept" || fail "the edit's text was not kept: $kept"
  rm -f "$kept"
done
"$tool" export A | grep -q $'^Hail\tIce from the sky$' || fail "the import was lost"
"$tool" export A | grep -q 'grass' || fail "the second edit was lost"
echo "ok: edit never wrote over an import or an edit made meanwhile"
