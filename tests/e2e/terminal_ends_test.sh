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
tmux_wait_for "the report after the end" masked_screen_is "$report"
tmux_wait_cursor "0 16"

# The end of a redirected input is the normal end.
printf 'n' >"$tmux_scratch/keys"
tmux_start "$work" bash -c 'exec "$0" <"$1"' "$program" "$tmux_scratch/keys"
expect_status "end of input" 0
tmux_wait_screen "$order_prompt"
tmux_wait_cursor "0 12"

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
