#!/usr/bin/env bash
# A learner's days with one command each: quillory --due and --missed on
# pipes, over a history made by hand. From the rows written: every card is
# recorded under its own topic with its definition, a card answered right
# leaves the due set until its next day, cramming a card moves it one box;
# every question's choices come from the card's own topic; the folder's
# bytes never change; a day without cards is one line and no screen, and no
# history an error that names the way to start one.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/need.sh"
need_tools python3 sha256sum
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$program")/quillory-topic}")
faketime_lib=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || skip "libfaketime.so.1 not found: install the faketime package"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
export TZ=UTC ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"

work="$scratch/topics"
mkdir -p "$work"
printf '2\r\nAlpha topic\r\nA.DAT\r\nBeta topic\r\nB.DAT\r\n' >"$work/DATLOC.DAT"
printf '4\r\nalpha1,one\r\nalpha2,two\r\nalpha3,three\r\nalpha4,four\r\n' >"$work/A.DAT"
printf '4\r\nbeta1,uno\r\nbeta2,dos\r\nbeta3,tres\r\nbeta4,cuatro\r\n' >"$work/B.DAT"
work=$(cd "$work" && pwd -P)  # as the rows name it
folder_sum() { (cd "$work" && sha256sum DATLOC.DAT A.DAT B.DAT); }
before=$(folder_sum)
cd "$scratch"

day() { date -u -d "$1 days" +%F; }
export QUILLORY_HISTORY="$scratch/h.tsv"
# beta2 right on two days (box 3, due four days ago); alpha1 right three
# days ago (box 2, due yesterday); beta1 missed two days ago (box 1, due
# yesterday); alpha2 right yesterday (due tomorrow), in a row of the older
# six fields. alpha3, alpha4, beta3, beta4 were never answered.
{
  printf 'time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition\n'
  printf '%sT10:00:00+00:00\t%s\tB.DAT\tbeta2\t1\t2.0\tdos\n' "$(day -10)" "$work"
  printf '%sT10:00:00+00:00\t%s\tB.DAT\tbeta2\t1\t2.0\tdos\n' "$(day -8)" "$work"
  printf '%sT10:00:00+00:00\t%s\tA.DAT\talpha1\t1\t2.0\tone\n' "$(day -3)" "$work"
  printf '%sT10:00:00+00:00\t%s\tB.DAT\tbeta1\t3\t2.0\tuno\n' "$(day -2)" "$work"
  printf '%sT10:00:00+00:00\t%s\tA.DAT\talpha2\t1\t2.0\n' "$(day -1)" "$work"
} >h.tsv
rows_before=$(wc -l <h.tsv)
cp h.tsv first.tsv

# drill COUNT WRONG ARGS...: drills the program on pipes through COUNT
# cards, answering each right at once but for the terms in WRONG (a
# comma-separated list), whose first screen is answered wrongly; prints the
# terms in the order asked. Fails when a screen's choices are not all of
# the asked card's own topic, or the report does not count the answers.
cat >drive.py <<'PY'
import re, sys
sys.path.insert(0, sys.argv[1])
from piped_program import PipedProgram

TOPICS = {"alpha": ["one", "two", "three", "four"], "beta": ["uno", "dos", "tres", "cuatro"]}


def one_pass(program, count, wrong):
    """Answers the two questions and `count` cards, the first screen of
    each term in `wrong` wrongly; checks the report; returns the terms."""
    program.answer_options("n", "s")
    asked, missed = [], 0
    while len(asked) < count:
        screen = program.wait_for("Which choice is most correct?")
        found = re.search(r"(alpha|beta)(\d):\r\n", screen)
        if not found:
            program.fail("no term on the screen")
        name, number = found.group(1), int(found.group(2))
        term = name + str(number)
        choices = dict(re.findall(r"([ABCD]):  (\S+)\r\n", screen))
        own = TOPICS[name]
        if sorted(choices.values()) != sorted(own):
            program.fail("%s shows %s, not its own topic's choices" % (term, choices))
        right = [letter for letter, text in choices.items() if text == own[number - 1]][0]
        if term in wrong:
            wrong.discard(term)
            missed += 1
            program.send("ABCD"["ABCD".index(right) - 1])
            program.wait_for("is incorrect.")
        else:
            program.send(right)
            program.wait_for("is correct!")
            asked.append(term)
        program.wait_for("Press any key to proceed.")
        program.send(" ")
    program.check_report(["You defined %d terms." % (count + missed),
                          "Terms defined incorrectly: %d" % missed])
    return asked


if __name__ == "__main__":
    # drive.py LIB PROGRAM COUNT WRONG ARGS...
    binary, count, wrong = sys.argv[2], int(sys.argv[3]), set(sys.argv[4].split(",")) - {""}
    args = sys.argv[5:]
    program = PipedProgram([binary] + args, label="quillory %s: " % " ".join(args))
    asked = one_pass(program, count, wrong)
    program.quit()
    print(" ".join(asked))
PY
drill() { python3 drive.py "$here/lib" "$program" "$@"; }
# The rows a run added, as topic, term, tries and definition.
rows_after() { tail -n +"$((rows_before + 1))" h.tsv | cut -f2,3,4,5,7 | sed "s|^$work\t||"; }

# Day one: the due cards, most overdue first (ties in list order), then two
# new ones in list and file order; beta1 missed once more.
asked=$(drill 5 beta1 -C "$work" --due --new 2)
[ "$asked" = "beta2 alpha1 beta1 alpha3 alpha4" ] || fail "due cards asked: $asked"
want=$'B.DAT\tbeta2\t1\tdos\nA.DAT\talpha1\t1\tone\nB.DAT\tbeta1\t2\tuno\nA.DAT\talpha3\t1\tthree\nA.DAT\talpha4\t1\tfour'
[ "$(rows_after)" = "$want" ] || fail "rows of --due:"$'\n'"$(rows_after)"
! tail -n +"$((rows_before + 1))" h.tsv | cut -f2 | grep -vqx "$work" || fail "a row names another folder"
rows_before=$(wc -l <h.tsv)

# The same day again: nothing is due and the new cards are spent; one line,
# no screen.
status=0
"$program" -C "$work" --due --new 2 </dev/null >out.txt 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "nothing due: status $status: $(cat err.txt)"
[ "$(cat out.txt)" = "quillory: no card is due today; the next is due on $(day 1) (in 1 day)." ] ||
  fail "nothing due: $(cat out.txt)"
[ ! -s err.txt ] || fail "nothing due: $(cat err.txt)"

# The card missed today, alone, under its own topic.
asked=$(drill 1 "" -C "$work" --missed)
[ "$asked" = "beta1" ] || fail "missed cards asked: $asked"
[ "$(rows_after)" = $'B.DAT\tbeta1\t1\tuno' ] || fail "rows of --missed:"$'\n'"$(rows_after)"
rows_before=$(wc -l <h.tsv)
# Answered right in that last pass, it is missed no more today; over the
# last three days it still is.
"$program" -C "$work" --missed </dev/null >out.txt 2>&1 || fail "missed again: $(cat out.txt)"
[ "$(cat out.txt)" = "quillory: no card was missed in today's passes." ] || fail "missed again: $(cat out.txt)"
asked=$(drill 1 "" -C "$work" --missed --since 3)
[ "$asked" = "beta1" ] || fail "missed in three days: $asked"
rows_before=$(wc -l <h.tsv)

# Cramming: topic A drilled twice more today, every answer right. alpha3
# reached box 2 today and stays there: due in two days, not in eight.
for _ in 1 2; do
  printf 'nsa%s' "$(printf 'abcd %.0s' $(seq 40))" | "$program" -C "$work" >/dev/null 2>&1
done
faked() { LD_PRELOAD="$faketime_lib" FAKETIME="$1" FAKETIME_DONT_FAKE_MONOTONIC=1 "${@:2}"; }
status=0
faked +2d "$program" -C "$work" --due --new 0 </dev/null >out.txt 2>&1 || status=$?
grep -q 'Do you want the sound turned on?' out.txt || fail "two days on, alpha3 is not due: $(cat out.txt)"
faked +1d "$tool" -C "$work" due --format tsv >due.tsv 2>err.txt || fail "tool due: $(cat err.txt)"
grep -qP '^alpha3\tAlpha topic\t'"$(day 2)"'$' due.tsv && fail "alpha3 due a day early: $(cat due.tsv)"
faked +2d "$tool" -C "$work" due --format tsv >due.tsv 2>err.txt || fail "tool due: $(cat err.txt)"
grep -qP '^alpha3\tAlpha topic\t2\t'"$(day 2)"'$' due.tsv || fail "tool due two days on: $(cat due.tsv)"

# Nothing of the folder was written.
[ "$(folder_sum)" = "$before" ] || fail "the folder's files changed"
[ "$(ls "$work" | wc -l)" -eq 3 ] || fail "files were added to the folder: $(ls "$work")"

# R builds the day's cards afresh: two due cards at most, then the one left,
# then none, which is said before the end.
cp first.tsv h.tsv
python3 - "$here/lib" "$program" "$work" <<'PY' || fail "passes after R"
import sys
sys.path.insert(0, ".")
import drive
from piped_program import PipedProgram
program = PipedProgram([sys.argv[2], "-C", sys.argv[3], "--due", "--limit", "2", "--new", "0"])
for want in (["beta2", "alpha1"], ["beta1"]):
    asked = drive.one_pass(program, len(want), set())
    if asked != want:
        program.fail("asked %s, want %s" % (asked, want))
    program.wait_for("(Q/r)")
    program.send("r")
program.answer_options("n", "s")
program.wait_for("No card is due today; the next is due on ")
program.wait_for("Press any key to proceed.")
program.send(" ")
if program.proc.wait(timeout=30) != 0:
    program.fail("the end after the last cards")
PY

# A topic past the menu's eighteenth drills too, under its own file.
many="$scratch/many"
mkdir -p "$many"
{
  printf '19\r\n'
  for n in $(seq 18); do printf 'Beta %s\r\nB%s.DAT\r\n' "$n" "$n"; done
  printf 'Alpha again\r\nS.DAT\r\n'
} >"$many/DATLOC.DAT"
for n in $(seq 18); do cp "$work/B.DAT" "$many/B$n.DAT"; done
cp "$work/A.DAT" "$many/S.DAT"
many=$(cd "$many" && pwd -P)
{
  printf 'time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition\n'
  for n in $(seq 18); do
    t=0
    for d in uno dos tres cuatro; do
      t=$((t + 1))
      printf '%sT10:00:00+00:00\t%s\tB%s.DAT\tbeta%s\t1\t2.0\t%s\n' "$(day 0)" "$many" "$n" "$t" "$d"
    done
  done
  printf '%sT10:00:00+00:00\t%s\tS.DAT\talpha3\t2\t2.0\tthree\n' "$(day -1)" "$many"
} >h.tsv
rows_before=$(wc -l <h.tsv)
asked=$(drill 1 "" -C "$many" --due --new 0)
[ "$asked" = "alpha3" ] || fail "past the 18th: $asked"
[ "$(rows_after | sed "s|^$many\t||")" = $'S.DAT\talpha3\t1\tthree' ] || fail "past the 18th: $(rows_after)"

# No history kept: an error that says how to keep one.
status=0
env -u QUILLORY_HISTORY XDG_STATE_HOME="$scratch/nostate" "$program" -C "$work" --due </dev/null >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "no history: status $status"
grep -q 'quillory-topic history on' err.txt || fail "no history: $(cat err.txt)"
[ ! -s out.txt ] || fail "no history: the drill started"
echo "due session: ok"
