#!/usr/bin/env bash
# The tones through each route a desktop's sound takes, headless: the sound
# lab (tests/sound/lab.sh, with the servers it unpacks kept in
# $QUILLORY_SOUND_LAB, the build folder's sound-lab) starts
# PulseAudio, and PipeWire with ALSA's default through pipewire-alsa and
# through the pulse plugin, each with a null sink that it records. On each:
# no sound library mapped with the sound off, the route's own ALSA plugin
# with it on, twenty answers at a varied pace heard whole and in order, and
# sound back after the server stops and starts again (lib/sound_routes.py).
# Where a route's server cannot start here, the test is skipped (status 77),
# saying why.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/sound_lab.sh"
if ! grep -q libasound.so.2 "$program"; then
  echo "SKIP: sound routes: the program is built without ALSA"
  exit 77
fi
if ! bash "$lab" fetch "$store" >"$work/fetch.log" 2>&1; then
  echo "SKIP: sound routes: the lab could not fetch the servers: $(tail -n 3 "$work/fetch.log" | tr '\n' ' ')"
  exit 77
fi

# name, lab.sh arguments, the route, and the session's options
routes=("PulseAudio|pulse-up|pulse|--filler" "PipeWire through pipewire-alsa|pw-up alsa|pw-alsa|"
        "PipeWire through the pulse plugin|pw-up pulse|pw-pulse|")
passed=0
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
    echo "sound routes: $name cannot start here: ${not_started[-1]}"
    bash "$lab" down "$dir" >/dev/null 2>&1 || true
    continue
  fi
  # shellcheck disable=SC2086
  if ! result=$(python3 "$here/lib/sound_routes.py" "$program" "$dir" "$lab_dir" "$store" "$route" $options 2>&1); then
    echo "FAIL: sound routes: $name: $result" >&2
    exit 1
  fi
  echo "sound routes: $name: $result"
  bash "$lab" down "$dir" >/dev/null 2>&1 || true
  passed=$((passed + 1))
done
# A route that could not start is a route not tested: the whole test says so.
if [ ${#not_started[@]} -gt 0 ]; then
  echo "SKIP: sound routes: not every server could start: ${not_started[*]}"
  exit 77
fi
