#!/usr/bin/env bash
# The program on pipes: the exact bytes of the prompts, the report of a
# missing topic list, and the end of the input in the middle of a prompt.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

printf -v banner '%15s* Dorvantel *\r\n%15s* Quillory * Version 2.0 *\r\n%21sA flash-card drill for the terminal\r\n\r\n\r\n' '' '' ''
sound_prompt="${banner}Do you want the sound turned on?"$'\r\n'"(y/N)"$'\r\n'
order_prompt="${banner}"$'\r\n\r\n'"How do you want the terms to be defined?"$'\r\n\r\n'"Randomly or Sequentially."$'\r\n\r\n'"(r/S)"$'\r\n'

# No topic list in an empty folder: both prompts, then the report, status 1;
# standard error says where the list was looked for.
status=0
printf 'yrq' | "$program" >out.bin 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "missing topic list: status $status, want 1"
want_err="quillory: DATLOC.DAT: File not found: there is no DATLOC.DAT (in any letter case) in $(pwd -P); run quillory in the folder that holds your topic list, or try the examples: quillory -C $("$program" --help | sed -n 's/^  quillory -C //p' | head -n 1)"
[ "$(cat err.txt)" = "$want_err" ] || fail "stderr: $(cat err.txt)"
want_start="${sound_prompt}${order_prompt}"$'\r\n'
head -c ${#want_start} out.bin >start.bin
printf '%s' "$want_start" | cmp -s - start.bin || fail "prompt bytes differ: $(od -c out.bin | head -40)"
report=$(tail -c +$((${#want_start} + 1)) out.bin)
[[ "$report" =~ ^File\ not\ found\ in\ module\ QUILLORY\ at\ address\ [0-9A-F]{4}:[0-9A-F]{4}$'\r'$ ]] ||
  fail "report line: $(printf '%s' "$report" | od -c)"

# The end of the input during a prompt is the normal end: status 0, no more output.
for input in '' 'y' 'yx'; do
  status=0
  printf '%s' "$input" | "$program" >out.bin 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "input '$input': status $status, want 0"
  [ ! -s err.txt ] || fail "input '$input': stderr not empty: $(cat err.txt)"
  want="$sound_prompt"
  [ -n "$input" ] && want="${sound_prompt}${order_prompt}"
  printf '%s' "$want" | cmp -s - out.bin || fail "input '$input': output differs: $(od -c out.bin | tail -5)"
done
echo "stream prompts: ok"
