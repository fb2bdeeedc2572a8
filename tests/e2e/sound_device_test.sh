#!/usr/bin/env bash
# The program opens the sound device only once the user turns the sound on:
# with sound off it never touches it; ALSA's own messages never reach the
# terminal when the device fails, and the player ends cleanly with the program
# when it opens.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# ALSA is loaded when the sound is first turned on, never linked.
if command -v readelf >/dev/null && readelf -d "$program" | grep NEEDED | grep -q libasound; then
  fail "the program needs libasound at its start"
fi
if ! grep -q libasound.so.2 "$program"; then
  echo "SKIP: sound device: the program is built without ALSA"
  exit 77
fi

# Runs the program with HOME=$1 on the input $3: the normal end at its end.
run() {
  local status=0
  printf '%s' "$3" >keys.txt
  HOME="$1" timeout 60 "$program" <keys.txt >out.bin 2>err.txt || status=$?
  [ "$status" -ne 124 ] || fail "$2: the program did not end within 60 s (opening or closing the sound device?)"
  [ "$status" -eq 0 ] || fail "$2: status $status, want 0"
  [ ! -s err.txt ] || fail "$2: stderr not empty: $(head -c 600 err.txt)"
}

# A default device that cannot be opened: ALSA would explain why on stderr.
mkdir broken
printf 'pcm.!default {\n  type plug\n  slave.pcm "nosuchdevice"\n}\n' >broken/.asoundrc
run "$work/broken" "no device" "y"

# A default device that opens: ALSA's file plugin over its null device.
mkdir capture
printf 'pcm.!default {\n  type file\n  slave.pcm "null"\n  file "%s"\n  format "wav"\n}\n' \
  "$work/capture/out.wav" >capture/.asoundrc
run "$work/capture" "sound off" "n"
[ ! -e capture/out.wav ] || fail "the program opened the device with the sound off"
run "$work/capture" "sound on" "y"
[ -f capture/out.wav ] || fail "the program did not open the default device"
echo "sound device: ok"
