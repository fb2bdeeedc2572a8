#!/usr/bin/env bash
# The verdict tones through a desktop's sound servers, headless: the sound lab
# (../shared/sound-lab beside the repository) starts PulseAudio, and PipeWire
# with ALSA's default through pipewire-alsa and through the pulse plugin, each
# with a null sink that it records. A session with the sound on answers once
# wrongly, once rightly, and the tones the sink played must be whole and
# joined (lib/sound_session.py). A server that cannot start here is skipped.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
lab=$(realpath -m "$here/../../../shared/sound-lab")
work=$(mktemp -d)
started=()
cleanup() {
  local dir
  for dir in "${started[@]}"; do bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$lab/lab.sh" ]; then
  echo "SKIP: sound servers: no sound lab at $lab"
  exit 0
fi
if ! ldd "$program" | grep -q libasound; then
  echo "SKIP: sound servers: the program is built without ALSA"
  exit 0
fi

# name, lab.sh arguments, and the session's options
servers=("PulseAudio|pulse-up|--filler" "PipeWire through pipewire-alsa|pw-up alsa|"
         "PipeWire through the pulse plugin|pw-up pulse|")
passed=0
for entry in "${servers[@]}"; do
  IFS='|' read -r name args options <<<"$entry"
  read -r command mode <<<"$args"
  dir=$work/lab$passed-${command}${mode:+-$mode}
  started+=("$dir")
  # shellcheck disable=SC2086
  if ! bash "$lab/lab.sh" "$command" "$dir" $mode >"$work/start.log" 2>&1; then
    echo "SKIP: sound servers: $name cannot start here: $(tail -n 3 "$work/start.log" | tr '\n' ' ')"
    bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true
    continue
  fi
  # shellcheck disable=SC2086
  if ! result=$(python3 "$here/lib/sound_session.py" "$program" "$dir" "$lab" $options 2>&1); then
    echo "FAIL: sound servers: $name: $result" >&2
    exit 1
  fi
  echo "sound servers: $name: $result"
  bash "$lab/lab.sh" down "$dir" >/dev/null 2>&1 || true
  passed=$((passed + 1))
done
[ "$passed" -gt 0 ] || echo "SKIP: sound servers: none could start"
exit 0
