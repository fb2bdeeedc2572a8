#!/usr/bin/env bash
# --help and --version answer on standard output and exit 0 before anything
# else happens: without a terminal, and in one without touching its modes or
# its screen. An unknown option or a stray argument is a usage error (status
# 2, the usage on standard error, nothing drawn); -C DIR drills in DIR.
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
    *) head -1 out.txt | grep -qx 'Usage: quillory \[-C DIR | --directory DIR\] \[--help | --version\]' || fail "$argument: $(head -3 out.txt)"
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

# An unknown option or an argument that is no option: the usage on standard
# error, status 2, nothing on standard output, and the drill never starts.
for arguments in "--bogus" "-x topics" "topics" "-C"; do
  status=0
  # shellcheck disable=SC2086
  printf 'n' | "$program" $arguments >out.bin 2>err.txt || status=$?
  [ "$status" -eq 2 ] || fail "$arguments: status $status, want 2"
  [ ! -s out.bin ] || fail "$arguments: standard output: $(head -c 200 out.bin)"
  grep -q '^Usage: quillory \[-C DIR' err.txt || fail "$arguments: no usage: $(cat err.txt)"
done
grep -qx "quillory: option -C needs a folder" <("$program" -C 2>&1) || fail "-C alone: no word of its folder"
grep -qx "quillory: unknown option '--bogus'" <("$program" --bogus 2>&1) || fail "--bogus: not named"

# -C DIR and --directory DIR drill the topics of DIR, from anywhere; a folder
# that cannot be entered is told, with status 1.
mkdir -p "$work/far/topics"
printf '1\r\nBirds\r\nBIRDS.DAT\r\n' >"$work/far/topics/DATLOC.DAT"
printf '4\r\nowl\r\nhoots\r\nwren\r\nsmall\r\nkite\r\nsoars\r\nrook\r\ncaws\r\n' >"$work/far/topics/BIRDS.DAT"
for option in -C --directory; do
  status=0
  printf 'nsa' | "$program" "$option" "$work/far/topics" >out.bin 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "$option: status $status: $(cat err.txt)"
  grep -q 'owl:' out.bin || fail "$option: the topic of the folder was not drilled"
done
status=0
"$program" -C "$work/nowhere" </dev/null >out.bin 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "-C to no folder: status $status, want 1"
grep -qx "quillory: cannot change to $work/nowhere: No such file or directory" err.txt ||
  fail "-C to no folder: $(cat err.txt)"
[ ! -s out.bin ] || fail "-C to no folder: the drill started"

# In a terminal: the help appears where the shell's output would, the screen
# is not cleared, and the modes are as they were.
tmux_start "$work" bash -c 'echo before; exec "$0" --help' "$program"
status=$(tmux_wait_exit)
[ "$status" -eq 0 ] || fail "--help in a terminal: status $status"
tmux_stty_kept
tmux_wait_for "the help below the shell's line" \
  tmux_screen_is "before"$'\n'"$("$program" --help)"
echo "command line: ok"
