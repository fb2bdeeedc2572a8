#!/usr/bin/env bash
# The history of answers from the program's side: a session on pipes and one
# in tmux each append exactly one row per term, with the tries the screens
# show; without a history no file is opened for writing (strace) and a
# read-only home is no trouble; a history is never a reason for a different
# screen, a different draw or a different end, even when it cannot be
# written, which is told once at the end. The card it missed drills again
# with quillory --missed.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/tmux.sh"
source "$here/lib/screens.sh"
source "$here/lib/questions.sh"
need_tools python3 strace
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$program")/quillory-topic}")

fail() { tmux_fail "$@"; }
faketime_lib=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || fail "libfaketime.so.1 not found: install the faketime package"

work="$tmux_scratch/work"
mkdir -p "$work"
write_two_topics "$work"
work=$(cd "$work" && pwd -P)  # as the program's rows name it
cd "$work"

# Topic A in file order, then whatever the keys lead to, on a clock that
# stands still, so that every run draws the same.
printf 'nsa' >keys
python3 -c 'import random; r = random.Random(7); print("".join(r.choice("abcdx") for _ in range(300)), end="")' >>keys
run_frozen() {  # ENV... : runs the program on `keys` into out.bin, err.txt and status
  local s=0
  env TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME='2026-12-24 09:30:15' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$@" "$program" <keys >out.bin 2>err.txt || s=$?
  echo "$s" >status
}

# The terms and their tries as the stream shows them, in the order answered:
# a term's question again after each wrong answer, until the right one.
tries_shown() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read().decode("latin-1")
term, tries = None, 0
for m in re.finditer(r"\n(alpha\d|beta\d):\r|is incorrect\.|is correct!", data):
    if m.group(1):
        term = m.group(1)
    elif m.group(0) == "is incorrect.":
        tries += 1
    else:
        print(f"{term}\t{tries + 1}")
        tries = 0
PY
}
rows_of() { tail -n +2 "$1" | cut -f3,4,5 | sed 's/^A\.DAT\t//; s/^B\.DAT\t//'; }

# No history: the reference run.
run_frozen env -u QUILLORY_HISTORY -u XDG_STATE_HOME HOME="$work/nohome"
cp out.bin plain.bin
plain_status=$(cat status)
[ "$plain_status" -eq 0 ] || fail "the session ended with status $plain_status: $(cat err.txt)"
[ ! -s err.txt ] || fail "standard error without a history: $(cat err.txt)"
shown=$(tries_shown plain.bin)
[ "$(wc -l <<<"$shown")" -ge 4 ] || fail "the keys finished fewer than 4 terms: $shown"

# With a history: the same bytes, and one row per term with its tries.
run_frozen env QUILLORY_HISTORY="$work/h.tsv"
cmp -s out.bin plain.bin || fail "the screens differ with a history"
[ "$(cat status)" -eq "$plain_status" ] || fail "status $(cat status) with a history"
[ ! -s err.txt ] || fail "standard error with a history: $(cat err.txt)"
[ "$(head -n 1 h.tsv)" = $'time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition' ] || fail "header: $(head -n 1 h.tsv)"
[ "$(rows_of h.tsv)" = "$shown" ] || fail "rows:"$'\n'"$(rows_of h.tsv)"$'\n'"want:"$'\n'"$shown"
first=$(sed -n 2p h.tsv)
[[ "$first" == $'2026-12-24T09:30:15+00:00\t'"$work"$'\tA.DAT\talpha1\t'* ]] || fail "row: $first"
! tail -n +2 h.tsv | cut -f6 | grep -vqE '^[0-9]+\.[0-9]$' || fail "seconds: $(cut -f6 h.tsv)"
# The offset is the local one, half hours and west of UTC too.
rm h.tsv
TZ=America/St_Johns QUILLORY_HISTORY="$work/h.tsv" LD_PRELOAD="$faketime_lib" FAKETIME='2026-12-24 09:30:15' \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$program" <keys >/dev/null 2>&1 || true
[[ "$(sed -n 2p h.tsv)" == 2026-12-24T09:30:15-03:30$'\t'* ]] || fail "Newfoundland: $(sed -n 2p h.tsv)"
rm h.tsv

# The default file counts only when it exists.
mkdir -p state/quillory
run_frozen env -u QUILLORY_HISTORY XDG_STATE_HOME="$work/state"
[ ! -e state/quillory/history.tsv ] || fail "the default history was made"
printf 'time\tfolder\ttopic\tterm\ttries\tseconds\n' >state/quillory/history.tsv
run_frozen env -u QUILLORY_HISTORY XDG_STATE_HOME="$work/state"
[ "$(rows_of state/quillory/history.tsv)" = "$shown" ] || fail "default history: $(cat state/quillory/history.tsv)"

# No history, a home that cannot be written: no file opened but to read
# (the fake clock shares its own in /dev/shm).
mkdir -p rohome
chmod 555 rohome
run_frozen strace -f -e trace=open,openat,creat -o "$work/trace.txt" \
  env -u QUILLORY_HISTORY -u XDG_STATE_HOME HOME="$work/rohome"
cmp -s out.bin plain.bin || fail "the screens differ in a read-only home"
if grep -E 'O_WRONLY|O_RDWR|O_CREAT|creat\(' trace.txt | grep -v -e ENOENT -e '"/dev/shm/'; then
  fail "a file was opened for writing without a history"
fi
chmod 755 rohome

# A history that cannot be written: the same session, and one line at the end.
for target in /dev/full "$work/nowhere/h.tsv"; do
  run_frozen env QUILLORY_HISTORY="$target"
  cmp -s out.bin plain.bin || fail "$target: the screens differ"
  [ "$(cat status)" -eq "$plain_status" ] || fail "$target: status $(cat status)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$target: standard error: $(cat err.txt)"
  grep -qE "^quillory: the history $target could not be written \([0-9]+ rows lost\): " err.txt ||
    fail "$target: $(cat err.txt)"
done

# In a terminal: the first term answered wrongly once, the others right.
rm -f h.tsv
tmux_start "$work" env QUILLORY_HISTORY="$work/h.tsv" "$program"
tmux_wait_screen "$sound_prompt"
tmux_text n
tmux_wait_screen "$order_prompt"
tmux_text s
tmux_wait_text "A. Alpha topic"
tmux_text a
for n in 1 2 3 4; do
  tmux_wait_for "question $n" asking
  answer_question answer "$work" A.DAT "$([ "$n" = 1 ] && echo 1 || echo 0)"
  [ "$n" != 1 ] || { tmux_wait_for "question 1 again" asking; answer_question answer "$work" A.DAT 0; }
done
tmux_wait_text "You defined"
tmux_text " "
tmux_wait_text "(Q/r)"
tmux_text q
[ "$(tmux_wait_exit)" -eq 0 ] || fail "the terminal session's status"
[ "$(rows_of h.tsv)" = $'alpha1\t2\nalpha2\t1\nalpha3\t1\nalpha4\t1' ] || fail "terminal rows:"$'\n'"$(cat h.tsv)"

# The card missed is listed by the tool, and drills in the program with
# its own topic's choices; nothing is written into the folder.
sum_before=$(cat DATLOC.DAT A.DAT B.DAT | sha256sum)
QUILLORY_HISTORY="$work/h.tsv" "$tool" missed --format tsv >tool.txt || fail "missed: $(cat tool.txt)"
[ "$(cut -f1,2 tool.txt)" = $'term\ttopic\nalpha1\tAlpha topic' ] || fail "missed: $(cat tool.txt)"
status=0
{ printf 'ns'; for _ in $(seq 40); do printf 'abcd'; done; } |
  QUILLORY_HISTORY="$work/h.tsv" "$program" --missed >out.bin 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "--missed: status $status: $(cat err.txt)"
grep -q 'You defined' out.bin || fail "--missed: no score report"
[ "$(tail -n 1 h.tsv | cut -f3,4)" = $'A.DAT\talpha1' ] || fail "--missed: $(tail -n 1 h.tsv)"
[ "$(cat DATLOC.DAT A.DAT B.DAT | sha256sum)" = "$sum_before" ] || fail "the folder changed"
echo "history session: ok"
