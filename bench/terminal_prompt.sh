#!/usr/bin/env bash
# The program at a prompt in a terminal (tmux, 80 by 25): the processor time
# it uses while it waits 5 s for a key, and the bytes it writes to the
# terminal for its first screen and when the order prompt replaces the sound
# prompt.
# Usage: terminal_prompt.sh <path-to-quillory>
set -euo pipefail

program=$(realpath "$1")
source "$(dirname "$0")/../tests/e2e/lib/tmux.sh"

# Processor time of every thread of the program so far, in nanoseconds.
cpu_nanos() {
  local total=0 task
  for task in /proc/"$(tmux_pid)"/task/*; do
    total=$((total + $(cut -d' ' -f1 "$task/schedstat")))
  done
  echo "$total"
}
bytes_written() { awk '/^wchar/ { print $2 }' "/proc/$(tmux_pid)/io"; }

tmux_start "$tmux_scratch" "$program"
tmux_wait_text "(y/N)"
tmux_wait_for "the wait for a key" tmux_waits_for_key
first_screen=$(bytes_written)

before=$(cpu_nanos)
sleep 5  # the time measured, not a wait for the program
after=$(cpu_nanos)

tmux_bytes 6e
replaced=$(($(bytes_written) - first_screen))
tmux_wait_text "(r/S)"

printf 'terminal: processor time waiting 5 s at a prompt: %d.%03d ms\n' \
  $(((after - before) / 1000000)) $(((after - before) / 1000 % 1000))
printf 'terminal: bytes written for the first screen: %d\n' "$first_screen"
printf 'terminal: bytes written when the order prompt replaces the sound prompt: %d\n' "$replaced"
