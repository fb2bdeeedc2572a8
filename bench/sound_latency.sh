#!/usr/bin/env bash
# Key to tone: from a verdict's key to the first sample of its tones at a
# desktop sound server's sink, through PulseAudio and through PipeWire (both
# ALSA routes), five sessions each, with the sound lab's servers
# (tests/sound/lab.sh, which unpacks them into the build folder where they
# are not installed). "At most" is when the recorder had the 10 ms chunk
# that holds the first sample, which arrives after its samples were played;
# "about" places the sample within its chunk at the sink's rate. A server
# that cannot start here is left out.
# Usage: sound_latency.sh <path-to-quillory>
set -euo pipefail

program=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
lab=$top/tests/sound/lab.sh
store=$(dirname "$program")/sound-lab
session=$top/tests/e2e/lib/sound_session.py
runs=5

grep -q libasound.so.2 "$program" || { echo "key to tone: built without ALSA"; exit 0; }
export LAB_OWNER=$$
bash "$lab" fetch "$store" >/dev/null 2>&1 || { echo "key to tone: the sound lab could not fetch its servers"; exit 0; }
work=$(mktemp -d)
dir=
cleanup() {
  [ -z "$dir" ] || bash "$lab" down "$dir" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

servers=("PulseAudio|pulse-up|--filler" "PipeWire, pipewire-alsa|pw-up alsa|"
         "PipeWire, pulse plugin|pw-up pulse|")
for entry in "${servers[@]}"; do
  IFS='|' read -r name args options <<<"$entry"
  read -r command mode <<<"$args"
  dir=$work/${command}${mode:+-$mode}
  # shellcheck disable=SC2086
  if ! bash "$lab" "$command" "$dir" "$store" $mode >/dev/null 2>&1; then
    echo "key to tone, $name: the server cannot start here"
    bash "$lab" down "$dir" >/dev/null 2>&1 || true
    dir=
    continue
  fi
  figures=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    if line=$(python3 "$session" "$program" "$dir" --latency $options 2>/dev/null); then
      figures+=("${line##*at most }")
    else
      figures+=("(${line:-failed})")
    fi
  done
  echo "key to tone, $name: wrong answer, right answer (at most: when the recorder had the chunk; about: less the chunk's later samples)"
  printf '  %s\n' "${figures[@]}"
  bash "$lab" down "$dir" >/dev/null 2>&1 || true
  dir=
done
