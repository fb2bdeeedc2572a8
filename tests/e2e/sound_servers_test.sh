#!/usr/bin/env bash
# The verdict tones through a desktop's sound servers, headless: the sound lab
# (tests/sound/lab.sh) starts PulseAudio, and PipeWire with ALSA's default
# through pipewire-alsa and through the pulse plugin, each with a null sink
# that it records. A session with the sound on answers once wrongly, once
# rightly, and the tones the sink played must be whole and joined
# (lib/sound_session.py). The lab unpacks the servers it needs into
# $QUILLORY_SOUND_LAB (the build folder's sound-lab); where it cannot, or a
# server cannot start here, the test is skipped, saying why.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/need.sh"
need_tools python3 apt-get dpkg-deb flock
source "$here/lib/sound_lab.sh"

grep -q libasound.so.2 "$program" || skip "sound servers: the program is built without ALSA"
bash "$lab" fetch "$store" >"$work/fetch.log" 2>&1 ||
  skip "sound servers: the lab could not fetch the servers: $(tail -n 3 "$work/fetch.log" | tr '\n' ' ')"

# name, lab.sh arguments, and the session's options (with the ALSA plugin the
# route must load)
servers=("PulseAudio|pulse-up|--filler --plugin pulse"
         "PipeWire through pipewire-alsa|pw-up alsa|--plugin pipewire"
         "PipeWire through the pulse plugin|pw-up pulse|--plugin pulse")
passed=0 not_started=()
for entry in "${servers[@]}"; do
  IFS='|' read -r name args options <<<"$entry"
  read -r command mode <<<"$args"
  dir=$work/lab$passed-${command}${mode:+-$mode}
  started+=("$dir")
  # shellcheck disable=SC2086
  if ! bash "$lab" "$command" "$dir" "$store" $mode >"$work/start.log" 2>&1; then
    not_started+=("$name: $(tail -n 3 "$work/start.log" | tr '\n' ' ')")
    echo "sound servers: $name cannot start here: ${not_started[-1]}"
    bash "$lab" down "$dir" >/dev/null 2>&1 || true
    continue
  fi
  # shellcheck disable=SC2086
  if ! result=$(python3 "$here/lib/sound_session.py" "$program" "$dir" $options 2>&1); then
    echo "FAIL: sound servers: $name: $result" >&2
    exit 1
  fi
  echo "sound servers: $name: $result"
  bash "$lab" down "$dir" >/dev/null 2>&1 || true
  passed=$((passed + 1))
done
[ ${#not_started[@]} -eq 0 ] || skip "sound servers: not every server could start: ${not_started[*]}"
