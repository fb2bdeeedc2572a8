#!/usr/bin/env bash
# The program's end and its sound when a desktop's sound server misbehaves,
# on each route the sound lab (tests/sound/lab.sh, with the servers it
# unpacks kept in $QUILLORY_SOUND_LAB, the build folder's sound-lab) has:
# PulseAudio, and PipeWire with ALSA's default through pipewire-alsa and
# through the pulse plugin. A server stopped by SIGSTOP (its socket still
# accepts), before or after the sound was turned on, and a socket that never
# answers: every way of ending leaves the program gone within a second. A
# server that starts after the sound was turned on is heard from the next
# answer; one that stops and runs again never plays the tones held meanwhile
# (lib/sound_ends.py). Where a route's server cannot start here, the test is
# skipped (status 77), saying why.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/sound_lab.sh"
if ! grep -q libasound.so.2 "$program"; then
  echo "SKIP: sound ends: the program is built without ALSA"
  exit 77
fi
if ! bash "$lab" fetch "$store" >"$work/fetch.log" 2>&1; then
  echo "SKIP: sound ends: the lab could not fetch the servers: $(tail -n 3 "$work/fetch.log" | tr '\n' ' ')"
  exit 77
fi

# name, lab.sh arguments, the route, and the session's options
routes=("PulseAudio|pulse-up|pulse|--filler" "PipeWire through pipewire-alsa|pw-up alsa|pw-alsa|"
        "PipeWire through the pulse plugin|pw-up pulse|pw-pulse|")
n=0
not_started=()
for entry in "${routes[@]}"; do
  IFS='|' read -r name args route options <<<"$entry"
  read -r command mode <<<"$args"
  n=$((n + 1))
  dir=$work/lab$n-$route
  started+=("$dir")
  # shellcheck disable=SC2086
  if ! bash "$lab" "$command" "$dir" "$store" $mode >"$work/start.log" 2>&1; then
    not_started+=("$name: $(tail -n 3 "$work/start.log" | tr '\n' ' ')")
    echo "sound ends: $name cannot start here: ${not_started[-1]}"
    bash "$lab" down "$dir" >/dev/null 2>&1 || true
    continue
  fi
  # shellcheck disable=SC2086
  if ! result=$(python3 "$here/lib/sound_ends.py" "$program" "$dir" "$lab_dir" "$store" "$route" $options 2>&1); then
    echo "FAIL: sound ends: $name: $result" >&2
    exit 1
  fi
  echo "sound ends: $name: $result"
  bash "$lab" down "$dir" >/dev/null 2>&1 || true
done
# A route that could not start is a route not tested: the whole test says so.
if [ ${#not_started[@]} -gt 0 ]; then
  echo "SKIP: sound ends: not every server could start: ${not_started[*]}"
  exit 77
fi
