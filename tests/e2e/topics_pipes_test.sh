#!/usr/bin/env bash
# The program on pipes in folders of data files: an example topic read from
# the menu, a topic list naming a FIFO, which must fail rather than wait, and
# a topic whose texts hold byte 7.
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
# Byte 7 in a topic's texts is the speaker's beep: on a pipe, with sound on
# or off and no sound device to be heard, it writes nothing at all.
mkdir "$work/bells" && cd "$work/bells"
printf '1\r\nBells\r\nBELLS.DAT\r\n' >DATLOC.DAT
printf '4\r\nding\adong\r\nrings\a the\a bell\r\nb\r\n2\r\nc\r\n3\r\nd\r\n4\r\n' >BELLS.DAT
for keys in nsa ysa; do
  status=0
  printf '%s' "$keys" | HOME="$work" timeout 20 "$program" >out.bin 2>err.txt || status=$?
  [ "$status" -eq 0 ] || fail "bells ($keys): status $status, want 0"
  grep -q $'^dingdong:\r' out.bin || fail "bells ($keys): no question: $(tr -d '\r' <out.bin | tail -12)"
  grep -q 'rings the bell' out.bin || fail "bells ($keys): no definition: $(tr -d '\r' <out.bin | tail -12)"
  ! grep -q $'\a' out.bin || fail "bells ($keys): byte 7 in the output: $(od -c out.bin | grep -F '\a' | head -3)"
done
echo "topics pipes: ok"
