#!/usr/bin/env bash
# One reviewing session in a terminal, typed as a user types it: the prompts
# at their rows and columns and in their colours, keys that a prompt ignores,
# lower-case answers, a box-drawing byte shown as its glyph, every question
# answered, and the quit, after which the last screen stays and the terminal
# is as it was.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/screens.sh"

work="$tmux_scratch/work"
mkdir -p "$work"
write_two_topics "$work"

menu="${banner}"$'\nSelect a topic to review:\n\nA. Alpha topic.\nB. Beta ─═ topic.'
score="${banner}"$'\nYou defined 4 terms.\nTerms defined incorrectly: 0\nYou defined 100 percent correctly.\n\nPress any key to proceed.'

# Keys no prompt takes, as tmux sends them: x; Up, Down, Right, Left; Home,
# End, PgUp, Delete; F1, F4; Ctrl+C; Alt+A, Alt+R, Alt+S, Alt+Y; Backspace.
# Escape goes alone, so that it is told apart by the wait after it.
ignored=(78 1b 5b 41 1b 5b 42 1b 5b 43 1b 5b 44 1b 5b 31 7e 1b 5b 34 7e 1b 5b 35 7e 1b 5b 33 7e
         1b 4f 50 1b 4f 53 03 1b 61 1b 72 1b 73 1b 79 7f)
type_ignored_keys() {
  tmux_bytes "${ignored[@]}"
  tmux_bytes 1b
}

tmux_start "$work" "$program"
tmux_wait_screen "$sound_prompt"
tmux_wait_cursor "0 7"
type_ignored_keys
tmux_wait_screen "$sound_prompt"
tmux_wait_cursor "0 7"
# The break key's signals do not end the program either.
kill -INT "$(tmux_pid)"
kill -QUIT "$(tmux_pid)"
tmux_text y

tmux_wait_screen "$order_prompt"
tmux_wait_cursor "0 12"
colours=$(tmux_colours)
[[ "$colours" == *$'\e[92mR\e[37mandomly or \e[92mS\e[37mequentially.'* ]] ||
  tmux_fail "R and S not light green in: $(sed -n 10p <<<"$colours" | od -c)"
[ "$(grep -o $'\e\\[92m' <<<"$colours" | wc -l)" -eq 2 ] || tmux_fail "light green beyond R and S"
[[ "$colours" != *$'\e[49m'* ]] || tmux_fail "a cell without the black background"
type_ignored_keys
tmux_wait_screen "$order_prompt"
tmux_text s

# The menu draws itself again on every key it does not take; had one of the
# ignored keys been read as a letter, topic A's first question would show.
tmux_wait_screen "$menu"
type_ignored_keys
tmux_wait_screen "$menu"
tmux_text b

# A question screen is complete once its last line is there and the verdict
# of the one before has gone.
question_shown() {
  local screen
  screen=$(tmux_screen)
  [[ "$(head -1 <<<"$screen")" == "$1:" && "$screen" == *"Which choice is most correct?"* &&
     "$screen" != *"Press any key"* ]]
}
for pair in beta1:uno beta2:dos beta3:tres beta4:cuatro; do
  term=${pair%%:*} definition=${pair#*:}
  tmux_wait_for "the question for $term" question_shown "$term"
  letter=$(tmux_screen | sed -n "s/^\([A-D]\):  $definition\$/\1/p")
  [ -n "$letter" ] || tmux_fail "no choice for $definition:"$'\n'"$(tmux_screen)"
  tmux_text "${letter,,}"
  tmux_wait_text "Press any key to proceed."
  tmux_text " "
done

tmux_wait_screen "$score"
tmux_text " "
tmux_wait_screen "$quit_prompt"
tmux_text q
status=$(tmux_wait_exit)
[ "$status" -eq 0 ] || tmux_fail "status $status after the quit, want 0"
tmux_stty_kept
tmux_wait_screen "$quit_prompt"
tmux_wait_cursor "0 11"
echo "terminal session: ok"
