#!/usr/bin/env bash
# The ends of the program in a terminal: the fatal report with its wait, the
# end of a redirected input, SIGTERM and SIGHUP, and crashes. Each leaves the
# terminal's modes as they were and the last screen on it.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/screens.sh"

work="$tmux_scratch/work"  # no topic list here
mkdir -p "$work"

report="${order_prompt}"$'\n\nFile not found in module QUILLORY at address ....:....\n\nHit any key to return to system'

expect_status() {
  local status
  status=$(tmux_wait_exit)
  [ "$status" -eq "$2" ] || tmux_fail "$1: status $status, want $2"
  tmux_stty_kept
}

masked_screen_is() { [ "$(tmux_screen | sed 's/address [0-9A-F]\{4\}:[0-9A-F]\{4\}/address ....:..../')" = "$1" ]; }

# The fatal end: the report below the cursor's row, a blank line, the prompt.
# The x's typed with the failing answer are dropped, so the program waits.
# Once the terminal is restored, the line on standard error follows the
# report, before the shell's prompt. A window of 24 rows shows it all too.
diagnostic="quillory: DATLOC.DAT: File not found: there is no DATLOC.DAT (in any letter case) in $(cd "$work" && pwd -P); run quillory in the folder that holds your topic list, or try the examples: quillory -C $("$program" --help | sed -n 's/^  quillory -C //p' | head -n 1)"
diagnostic_rows=$(fold -w 80 <<<"$diagnostic" | sed "s/ *$//")  # as tmux shows wrapped rows
for tmux_rows in 25 24; do
  tmux_start "$work" "$program"
  tmux_wait_screen "$sound_prompt"
  tmux_text n
  tmux_wait_screen "$order_prompt"
  tmux_text sxx
  tmux_wait_for "the report" masked_screen_is "$report"
  tmux_wait_for "the wait for a key" tmux_waits_for_key
  [ ! -e "$tmux_run/status" ] || tmux_fail "the keys typed before the report ended its wait"
  tmux_wait_cursor "31 15"
  tmux_text z
  expect_status "fatal end" 1
  tmux_wait_for "the report and the diagnostic after the end" masked_screen_is "$report"$'\n'"$diagnostic_rows"
  tmux_wait_cursor "0 $((16 + $(wc -l <<<"$diagnostic_rows")))"
done
tmux_rows=25

# The end of a redirected input is the normal end.
printf 'n' >"$tmux_scratch/keys"
tmux_start "$work" bash -c 'exec "$0" <"$1"' "$program" "$tmux_scratch/keys"
expect_status "end of input" 0
tmux_wait_screen "$order_prompt"
tmux_wait_cursor "0 12"

# On a window of 24 rows the bottom row is the console's own: a question
# long enough to scroll leaves the cursor there. Ending the input then
# leaves that screen exactly as it was, the cursor included. The keys come
# through a FIFO that stays open until the screen has been read.
long="$tmux_scratch/long"
mkdir -p "$long"
printf '1\r\nLong\r\nLONG.DAT\r\n' >"$long/DATLOC.DAT"
words=$(printf 'word%d ' $(seq 34))
printf '4\r\n' >"$long/LONG.DAT"
for n in one two three four; do printf 't-%s\r\n"%s%s"\r\n' "$n" "$words" "$n" >>"$long/LONG.DAT"; done
mkfifo "$tmux_scratch/fifo"
tmux_rows=24
tmux_start "$long" bash -c 'exec "$0" <"$1"' "$program" "$tmux_scratch/fifo"
exec 5>"$tmux_scratch/fifo"
printf 'nsaa' >&5
tmux_wait_text "Press any key to proceed."
tmux_wait_cursor "0 23"
before=$(tmux_screen)
[ "$(wc -l <<<"$before")" -eq 23 ] || tmux_fail "the question did not fill the window:"$'\n'"$before"
exec 5>&-
expect_status "end of input at the bottom" 0
tmux_wait_screen "$before"
tmux_wait_cursor "0 23"
tmux_rows=25

# A signal to end: the normal end, then the parent sees the signal. A crash
# puts the modes back as far as it safely can.
for case in TERM:143 HUP:129 SEGV:139 ABRT:134; do
  signal=${case%%:*}
  tmux_start "$work" "$program"
  tmux_wait_screen "$sound_prompt"
  tmux_wait_for "the wait for a key" tmux_waits_for_key
  kill -"$signal" "$(tmux_pid)"
  expect_status "SIG$signal" "${case#*:}"
  tmux_wait_screen "$sound_prompt"
done
echo "terminal ends: ok"
