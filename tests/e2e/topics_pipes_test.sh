#!/usr/bin/env bash
# The program on pipes in folders of data files: an example topic read from
# the menu, and a topic list naming a FIFO, which must fail rather than wait.
set -euo pipefail
program=$(realpath "$1")
examples=$(realpath "$(dirname "$0")/../../examples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# The examples, picked from the menu in lower case: the topic is read and its
# first term asked; the input ends there, which is the normal end.
cp -r "$examples" "$work/examples"
cd "$work/examples"
status=0
printf 'nsa' | timeout 20 "$program" >out.bin 2>err.txt || status=$?
[ "$status" -eq 0 ] || fail "example topic: status $status, want 0"
[ ! -s err.txt ] || fail "stderr not empty: $(cat err.txt)"
grep -q $'A\\. World capitals\\.\r' out.bin || fail "menu line missing: $(tr -d '\r' <out.bin | tail -30)"
grep -q $'Reading \\.\\\\CAPITALS\\.DAT\r' out.bin || fail "reading line missing"
grep -q $'^France:\r' out.bin || fail "first question missing: $(tr -d '\r' <out.bin | tail -12)"

# A FIFO where a topic file should be: nobody writes to it, so opening or
# reading it would hang. It is refused at once.
mkdir "$work/fifo" && cd "$work/fifo"
printf '1\r\nPiped\r\nPIPE.DAT\r\n' >DATLOC.DAT
mkfifo pipe.dat
status=0
printf 'nsa' | timeout 20 "$program" >out.bin 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "FIFO topic: status $status, want 1"
tr -d '\r' <out.bin | tail -1 | grep -Eq '^Path/File access error in module QUILLORY at address [0-9A-F]{4}:[0-9A-F]{4}$' ||
  fail "FIFO report: $(tr -d '\r' <out.bin | tail -3)"
echo "topics pipes: ok"
