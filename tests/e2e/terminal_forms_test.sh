#!/usr/bin/env bash
# The console's forms in a terminal: a TERM this machine does not know, a
# terminal with eight colours, a locale that is not UTF-8, a dumb terminal,
# output redirected with keys from the terminal, and a window too small for
# 80 by 24.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/screens.sh"

work="$tmux_scratch/work"
mkdir -p "$work"
write_two_topics "$work"

# Up, F1 and Alt+A: a topic letter each, were they not decoded.
arrows=(1b 5b 41 1b 4f 50 1b 61)

expect_status() {
  local status
  status=$(tmux_wait_exit)
  [ "$status" -eq "$2" ] || tmux_fail "$1: status $status, want $2"
  tmux_stty_kept
}

# A terminal name without an entry here is drawn as xterm, silently.
tmux_start "$work" env TERM=quillory-unknown-terminal "$program"
tmux_wait_screen "$sound_prompt"
tmux_wait_cursor "0 7"

# Eight colours: light green is green in bold.
tmux_start "$work" env TERM=xterm "$program"
tmux_wait_screen "$sound_prompt"
tmux_text n
tmux_wait_screen "$order_prompt"
[[ "$(tmux_colours)" == *$'\e[1m\e[32mR\e[0m\e[37m\e[40mandomly or \e[1m\e[32mS'* ]] ||
  tmux_fail "R and S not bold green: $(tmux_colours | sed -n 10p | od -c)"

# Not UTF-8: glyphs outside ASCII show as '?'.
tmux_start "$work" env LC_ALL=C "$program"
tmux_wait_screen "$sound_prompt"
tmux_text ns
tmux_wait_text "B. Beta ?? topic."

# A dumb terminal, or none named, gets the stream form, keys byte by byte
# and unechoed; both streams are still the terminal, so the report waits
# for a key.
for term in TERM=dumb -u\ TERM; do
  # shellcheck disable=SC2086
  tmux_start "$tmux_scratch" env $term "$program"
  tmux_wait_text "(y/N)"
  tmux_bytes 1b 5b 41 03 6e
  tmux_text s
  tmux_wait_text "Hit any key to return to system"
  tmux_wait_for "the wait for a key" tmux_waits_for_key
  [[ "$(tmux_screen)" != *'^['* ]] || tmux_fail "keys were echoed:"$'\n'"$(tmux_screen)"
  tmux_text z
  expect_status "$term" 1
done

# Output redirected, keys from the terminal: decoded, so no topic letter.
tmux_start "$work" bash -c 'exec "$0" >"$1"' "$program" "$tmux_scratch/out"
tmux_bytes 6e
tmux_bytes 73
tmux_bytes "${arrows[@]}"
tmux_bytes 62
kill -TERM "$(tmux_pid)"
expect_status "output redirected" 143
grep -q $'^beta1:\r$' "$tmux_scratch/out" || tmux_fail "no question for topic B in: $(tail -c 300 "$tmux_scratch/out")"

# Too small: a notice that names the size; keys typed blind are dropped, and
# growing back draws the prompt again. 80 by 24 is large enough: row 25 is
# never printed to.
tmux_start "$work" "$program"
tmux_wait_screen "$sound_prompt"
tmux_resize 60 20
tmux_wait_text "This window is 60 by 20. Please make it at least 80 by 24."
tmux_bytes 79
for size in "79 24" "80 23"; do
  tmux_resize $size
  tmux_wait_text "This window is ${size% *} by ${size#* }. Please make it at least 80 by 24."
done
tmux_resize 80 24
tmux_wait_screen "$sound_prompt"
tmux_wait_cursor "0 7"
tmux_resize 80 25
tmux_wait_screen "$sound_prompt"
tmux_wait_cursor "0 7"
tmux_text n
tmux_wait_screen "$order_prompt"
echo "terminal forms: ok"
