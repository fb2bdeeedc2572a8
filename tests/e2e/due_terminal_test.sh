#!/usr/bin/env bash
# quillory --due in a terminal: the two questions, then the day's cards of
# two topics without the menu, each question with its own topic's choices
# (the answer read from that topic's file), the score report and the end;
# the rows go under each card's own topic, and the terminal is left as it
# was. A day without cards prints its line and never touches the terminal.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/tmux.sh"
source "$here/lib/screens.sh"
source "$here/lib/questions.sh"
need_tools python3
fail() { tmux_fail "$@"; }

work="$tmux_scratch/work"
mkdir -p "$work"
write_two_topics "$work"
work=$(cd "$work" && pwd -P)
yesterday=$(date -d '-2 days' +%F)
# alpha2 and beta3 missed two days ago: both due yesterday.
{
  printf 'time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition\n'
  printf '%sT10:00:00+00:00\t%s\tA.DAT\talpha2\t2\t2.0\ttwo\n' "$yesterday" "$work"
  printf '%sT10:00:05+00:00\t%s\tB.DAT\tbeta3\t2\t2.0\ttres\n' "$yesterday" "$work"
} >"$work/h.tsv"

tmux_start "$work" env QUILLORY_HISTORY="$work/h.tsv" "$program" --due --new 0
tmux_wait_screen "$sound_prompt"
tmux_text n
tmux_wait_screen "$order_prompt"
tmux_text s
for file in A.DAT B.DAT; do
  tmux_wait_for "a question of $file" asking
  answer_question checked-answer "$work" "$file" 0
done
tmux_wait_text "You defined 2 terms."
tmux_text " "
tmux_wait_text "(Q/r)"
tmux_text q
[ "$(tmux_wait_exit)" -eq 0 ] || fail "the session's status"
tmux_stty_kept
[ "$(tail -n 2 "$work/h.tsv" | cut -f3,4,5,7)" = $'A.DAT\talpha2\t1\ttwo\nB.DAT\tbeta3\t1\ttres' ] ||
  fail "rows:"$'\n'"$(cat "$work/h.tsv")"

# Nothing left today, and no new cards asked for: the line, where the
# shell's output goes, names the day the two cards are due again.
tmux_start "$work" env QUILLORY_HISTORY="$work/h.tsv" bash -c 'echo before; exec "$0" --due --new 0' "$program"
[ "$(tmux_wait_exit)" -eq 0 ] || fail "nothing due: status"
tmux_stty_kept
tmux_wait_for "the line below the shell's" tmux_screen_is \
  "before"$'\n'"quillory: no card is due today; the next is due on $(date -d '+2 days' +%F) (in 2 days)."
echo "due terminal: ok"
