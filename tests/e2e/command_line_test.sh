#!/usr/bin/env bash
# --help and --version answer on standard output and exit 0 before anything
# else happens: without a terminal, and in one without touching its modes or
# its screen. Other arguments are ignored, as they always were.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/screens.sh"

fail() { tmux_fail "$@"; }
work="$tmux_scratch/work"
mkdir -p "$work"
cd "$work"

# No terminal at all: no TERM, input from nothing, output to a file.
for argument in --help -h --version; do
  status=0
  env -u TERM "$program" "$argument" </dev/null >out.txt 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "$argument: status $status, want 0"
  [ ! -s err.txt ] || fail "$argument: stderr: $(cat err.txt)"
  case $argument in
    --version) [ "$(cat out.txt)" = "quillory 2.0" ] || fail "--version: $(cat out.txt)" ;;
    *) head -1 out.txt | grep -qx 'Usage: quillory \[--help | --version\]' || fail "$argument: $(head -3 out.txt)"
       grep -q 'DATLOC.DAT in the current folder' out.txt || fail "$argument: no word of DATLOC.DAT" ;;
  esac
  ! grep -q $'\e' out.txt || fail "$argument: escape sequences in the output"
done

# A full output device is a failure.
if [ -w /dev/full ]; then
  status=0
  "$program" --help >/dev/full 2>/dev/null || status=$?
  [ "$status" -eq 1 ] || fail "--help on a full device: status $status, want 1"
fi

# Any other argument is ignored: the program runs as without it.
status=0
printf 'n' | "$program" --no-such-option topics >out.bin 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "other arguments: status $status, want 0"
grep -q 'Do you want the sound turned on?' out.bin || fail "other arguments: no sound prompt"

# In a terminal: the help appears where the shell's output would, the screen
# is not cleared, and the modes are as they were.
tmux_start "$work" bash -c 'echo before; exec "$0" --help' "$program"
status=$(tmux_wait_exit)
[ "$status" -eq 0 ] || fail "--help in a terminal: status $status"
tmux_stty_kept
tmux_wait_for "the help below the shell's line" \
  tmux_screen_is "before"$'\n'"$("$program" --help)"
echo "command line: ok"
