#!/usr/bin/env bash
# The tones through each route a desktop's sound takes, headless: the sound
# lab (SOUND_LAB; by default ../shared/sound-lab beside the repository) starts
# PulseAudio, and PipeWire with ALSA's default through pipewire-alsa and
# through the pulse plugin, each with a null sink that it records. On each:
# no sound library mapped with the sound off, the route's own ALSA plugin
# with it on, twenty answers at a varied pace heard whole and in order, and
# sound back after the server stops and starts again (lib/sound_routes.py).
# A route whose server cannot start here is skipped (status 77 when none
# can).
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
lab=$(realpath -m "${SOUND_LAB:-$here/../../../shared/sound-lab}")
work=$(mktemp -d)
started=()
cleanup() {
  local dir
  for dir in "${started[@]}"; do bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$lab/lab.sh" ]; then
  echo "SKIP: sound routes: no sound lab at $lab"
  exit 77
fi
if ! grep -q libasound.so.2 "$program"; then
  echo "SKIP: sound routes: the program is built without ALSA"
  exit 77
fi

# name, lab.sh arguments, the route, and the session's options
routes=("PulseAudio|pulse-up|pulse|--filler" "PipeWire through pipewire-alsa|pw-up alsa|pw-alsa|"
        "PipeWire through the pulse plugin|pw-up pulse|pw-pulse|")
passed=0
n=0
for entry in "${routes[@]}"; do
  IFS='|' read -r name args route options <<<"$entry"
  read -r command mode <<<"$args"
  n=$((n + 1))
  dir=$work/lab$n-$route
  started+=("$dir")
  # shellcheck disable=SC2086
  if ! bash "$lab/lab.sh" "$command" "$dir" $mode >"$work/start.log" 2>&1; then
    echo "SKIP: sound routes: $name cannot start here: $(tail -n 3 "$work/start.log" | tr '\n' ' ')"
    bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true
    continue
  fi
  # shellcheck disable=SC2086
  if ! result=$(python3 "$here/lib/sound_routes.py" "$program" "$dir" "$lab" "$route" $options 2>&1); then
    echo "FAIL: sound routes: $name: $result" >&2
    exit 1
  fi
  echo "sound routes: $name: $result"
  bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true
  passed=$((passed + 1))
done
if [ "$passed" -eq 0 ]; then
  echo "SKIP: sound routes: no server could start"
  exit 77
fi
