# Question screens in tmux, answered as a user does: with the letter of the
# choice that shows the asked term's own definition, read from the topic
# file itself. Source it after tmux.sh.
questions_answers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/review_answers.py"

last_row_is() { [ "$(tmux_screen | tail -n 1)" = "$1" ]; }
asking() { last_row_is "Which choice is most correct?"; }
judged() { last_row_is "Press any key to proceed." && tmux_shows "$1"; }

# answer_question HOW FOLDER FILE WRONG
# Answers the question on the screen from FILE under FOLDER, wrongly (with
# the next letter) when WRONG is 1, waits for the verdict and leaves it.
# HOW is "answer", or "checked-answer", which also checks the screen's rows.
# Sets `term` to the term asked.
answer_question() {
  local how=$1 folder=$2 file=$3 wrong=$4 found right answer verdict
  found=$(tmux_screen | python3 "$questions_answers" "$how" "$folder" "$file") ||
    tmux_fail "the question:"$'\n'"$(tmux_screen)"
  IFS=$'\t' read -r term right <<<"$found"
  if [ "$wrong" = 1 ]; then
    answer=$(tr ABCD BCDA <<<"$right")
    verdict="$answer is incorrect."
  else
    answer=$right
    verdict="Very Good, $answer is correct!"
  fi
  tmux_text "$answer"
  tmux_wait_for "the verdict \"$verdict\"" judged "$verdict"
  tmux_text " "
}
