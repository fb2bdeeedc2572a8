#!/usr/bin/env bash
# The example topic in UTF-8 (Russian, Greek and Japanese words) drilled to
# its score report, once in a terminal and once through the stream form. Each
# question is answered from what the user sees: the term and its choices read
# back from the pane (or the stream), every row within 80 columns and every
# choice cut at blanks only. Outside a UTF-8 locale the same words show as
# "?".
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/tmux.sh"
source "$here/lib/questions.sh"
examples=$(cd "$here/../../examples" && pwd)
answers="$here/lib/review_answers.py"
file='VOCAB\SCRIPTS.DAT'
name="Russian, Greek and Japanese words"
mapfile -t file_order < <(python3 "$answers" terms "$examples" "$file")
count=${#file_order[@]}


# Takes the topic from the menu; sets `letter`.
choose_topic() {
  tmux_wait_text "(y/N)"
  tmux_text n
  tmux_wait_text "(r/S)"
  tmux_text s
  tmux_wait_text ". $name."
  letter=$(tmux_screen | sed -n "s/^\([A-R]\)\. $name\.\$/\1/p")
  [ -n "$letter" ] || tmux_fail "no menu line for $name"
  tmux_text "${letter,,}"
}

tmux_start "$examples" "$program"
choose_topic
asked=()
for ((q = 0; q <= count; q++)); do  # every term, the second one twice
  tmux_wait_for "question $((q + 1))" asking
  answer_question checked-answer "$examples" "$file" "$([ "$q" = 1 ] && echo 1)"
  asked+=("$term")
done
[ "${asked[1]}" = "${asked[2]}" ] || tmux_fail "the wrong answer's term was not asked again: ${asked[*]}"
unset 'asked[1]'
[ "${asked[*]}" = "${file_order[*]}" ] || tmux_fail "the sequential pass asked: ${asked[*]}"
tmux_wait_text "percent correctly."
for row in "You defined $((count + 1)) terms." "Terms defined incorrectly: 1"; do
  tmux_screen | grep -qxF -- "$row" || tmux_fail "the report lacks \"$row\":"$'\n'"$(tmux_screen)"
done
tmux_text " "
tmux_wait_text "(Q/r)"
tmux_text q
status=$(tmux_wait_exit)
[ "$status" = 0 ] || tmux_fail "exit status $status"
tmux_stty_kept

# Combining marks join the letters before them, and a wide character that
# would start in column 80 starts the next row: on the pane as in the model.
marks="$tmux_scratch/marks"
mkdir -p "$marks"
printf '1\r\nMarks\r\nM.DAT\r\n' >"$marks/DATLOC.DAT"
cat_x2=$'\xe7\x8c\xab\xe7\x8c\xab'  # 猫猫
{
  printf '\xef\xbb\xbf4\r\n'
  printf 'cafe\xcc\x81 \xe3\x81\x8b\xe3\x82\x99\r\ncoffee\r\n'
  printf '%s%s\r\ntwo cats\r\nthree,3\r\nfour,4\r\n' "$(printf 'x%.0s' $(seq 77))" "$cat_x2"
} >"$marks/M.DAT"
tmux_start "$marks" "$program"
tmux_wait_text "(y/N)"
tmux_text n
tmux_wait_text "(r/S)"
tmux_text s
tmux_wait_text "A. Marks."
tmux_text a
for want in $'cafe\xcc\x81 \xe3\x81\x8b\xe3\x82\x99:' "$(printf 'x%.0s' $(seq 77))"$'\xe7\x8c\xab\n\xe7\x8c\xab:'; do
  tmux_wait_for "the question" asking
  rows=$(grep -c . <<<"$want")
  [ "$(tmux_screen | head -n "$rows")" = "$want" ] || tmux_fail "the term, want:"$'\n'"$want"$'\n'"$(tmux_screen)"
  IFS=$'\t' read -r term right < <(tmux_screen | python3 "$answers" answer "$marks" M.DAT)
  tmux_text "$right"
  tmux_wait_for "the verdict" judged "Very Good, $right is correct!"
  tmux_text " "
done
tmux_stop

# Outside UTF-8 each of the three Cyrillic letters of the first term is "?".
tmux_start "$examples" env LC_ALL=C "$program"
choose_topic
tmux_wait_for "the first question" asking
[ "$(tmux_screen | head -n 1)" = "???:" ] || tmux_fail "the first term outside UTF-8:"$'\n'"$(tmux_screen)"
tmux_stop

cd "$examples"
python3 - "$program" "$here/lib" "$file" "$name" <<'PY'
import sys

binary, lib, file_name, name = sys.argv[1:5]
sys.path.insert(0, lib)
import review_answers as ra
from piped_program import PipedProgram

topic = ra.read_topic(".", file_name, "cp437")
order = list(topic)
# The stream holds each text's own bytes, so this one must be UTF-8 whole.
program = PipedProgram([binary], encoding="utf-8")
program.answer_options("n", "s")
menu = program.wait_for(". %s.\r\n" % name).split("\r\n")
letter = menu[-2][0]
program.send(letter.lower())
program.wait_for("Reading .\\%s\r\n" % file_name)

asked = []
for question in range(len(topic)):
    rows = program.wait_for("Which choice is most correct?").split("\r\n")
    try:
        term, right = ra.checked_letter(rows, topic)
    except AssertionError as problem:
        program.fail("question %d: %s" % (question + 1, problem))
    asked.append(term)
    program.send(right)
    program.wait_for("Very Good, %s is correct!\r\n" % right)
    program.wait_for("Press any key to proceed.\r\n")
    program.send(" ")
if asked != order:
    program.fail("terms asked: %r" % asked)
program.check_report(("You defined %d terms." % len(topic), "Terms defined incorrectly: 0",
                      "You defined 100 percent correctly."))
program.quit()
PY
echo "utf8 topic: ok ($count terms, in a terminal and through the stream)"
