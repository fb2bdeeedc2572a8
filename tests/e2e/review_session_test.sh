#!/usr/bin/env bash
# A whole session on the example topics in a terminal, answered as a user
# answers: by reading which choice shows the asked term's own definition. A
# random pass with sound and one wrong answer ends at its score report; R
# starts a sequential pass, answered rightly in the order of the topic file;
# Q quits, and the terminal is as it was. All of it in a window of 80 by 24,
# the size most terminals open at; one question goes through a window that
# grows to 25 rows and shrinks back.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/tmux.sh"
source "$here/lib/questions.sh"
need_tools python3
source "$here/lib/screens.sh"
examples=$(cd "$here/../../examples" && pwd)
answers="$here/lib/review_answers.py"

# The topic with the longest definition, so that some choices wrap.
IFS=$'\t' read -r letter name file count < <(python3 "$answers" topic "$examples")
mapfile -t file_order < <(python3 "$answers" terms "$examples" "$file")


start_pass() {
  tmux_wait_text "(y/N)"
  tmux_text "$1"
  tmux_wait_text "(r/S)"
  tmux_text "$2"
  tmux_wait_text "$letter. $name."
  tmux_text "${letter,,}"
}

# The question on the screen stays as it is while the window grows to 25
# rows and shrinks back to 24.
resize_keeps_question() {
  local screen cursor rows
  screen=$(tmux_screen)
  cursor=$(tmux_cursor)
  for rows in 25 24; do
    tmux_resize 80 "$rows"
    tmux_wait_for "a window of $rows rows" tmux_rows_are "$rows"
    tmux_wait_screen "$screen"
    tmux_wait_cursor "$cursor"
  done
}
tmux_rows_are() { [ "$(tmux_cmd display -p '#{window_height}')" = "$1" ]; }

# Answers $1 questions; question $2 (from 0, or none) with a wrong letter.
# Leaves the asked terms in `asked`.
run_pass() {
  local questions=$1 wrong_at=$2 q term right answer verdict
  asked=()
  for ((q = 0; q < questions; q++)); do
    tmux_wait_for "question $((q + 1))" asking
    [ "$q" != 0 ] || resize_keeps_question
    answer_question answer "$examples" "$file" "$([ "$q" = "$wrong_at" ] && echo 1)"
    asked+=("$term")
  done
}

check_report() {
  local answers=$1 wrong=$2
  tmux_wait_text "percent correctly."
  for row in "You defined $answers terms." "Terms defined incorrectly: $wrong" \
    "You defined $((100 * (answers - wrong) / answers)) percent correctly."; do
    tmux_screen | grep -qxF -- "$row" || tmux_fail "the report lacks \"$row\":"$'\n'"$(tmux_screen)"
  done
  tmux_text " "
  tmux_wait_text "(Q/r)"
}

tmux_rows=24
tmux_start "$examples" "$program"

start_pass y r
run_pass $((count + 1)) 1
[ "${asked[1]}" = "${asked[2]}" ] || tmux_fail "the wrong answer's term was not asked again: ${asked[*]}"
[ "$(printf '%s\n' "${asked[@]}" | sort -u)" = "$(printf '%s\n' "${file_order[@]}" | sort)" ] ||
  tmux_fail "the random pass asked: ${asked[*]}"
check_report $((count + 1)) 1

tmux_text r
start_pass n s
run_pass "$count" none
[ "${asked[*]}" = "${file_order[*]}" ] || tmux_fail "the sequential pass asked: ${asked[*]}"
check_report "$count" 0

tmux_text q
status=$(tmux_wait_exit)
[ "$status" = 0 ] || tmux_fail "exit status $status"
tmux_stty_kept
# The last screen stays, with the cursor after its last output.
tmux_wait_screen "$quit_prompt"
tmux_wait_cursor "0 11"
echo "ok: $name, $count terms, two passes"
