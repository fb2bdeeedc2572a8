#!/usr/bin/env bash
# Key to tone: from a verdict's key to the first sample of its tones at a
# desktop sound server's sink, through PulseAudio and through PipeWire (both
# ALSA routes), twenty sessions of a wrong and a right answer each (40 keys a
# route, $SOUND_LATENCY_RUNS sessions if set), with the sound lab's servers
# (tests/sound/lab.sh, which unpacks them into the build folder where they
# are not installed). "At most" is when the recorder had the 10 ms chunk
# that holds the first sample, which arrives after its samples were played;
# "about" places the sample within its chunk at the sink's rate. Each route
# prints the median and the 95th percentile of both, for all its keys and for
# each kind of answer, and how often the program wakes at rest, in one more
# session: 1 s to 3 s after its last tone (the device open, its stream
# stopped) and 10 s to 20 s (the device closed for quiet). A server that
# cannot start here is left out.
# Usage: sound_latency.sh <path-to-quillory>
set -euo pipefail

program=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
lab=$top/tests/sound/lab.sh
store=$(dirname "$program")/sound-lab
session=$top/tests/e2e/lib/sound_session.py
runs=${SOUND_LATENCY_RUNS:-20}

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
  : >"$work/figures"
  failed=0
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    if line=$(python3 "$session" "$program" "$dir" --latency $options 2>/dev/null); then
      echo "${line##*at most }" >>"$work/figures"
    else
      failed=$((failed + 1))
    fi
  done
  echo "key to tone, $name ($runs sessions, $failed failed):"
  python3 - "$work/figures" <<'STATS'
import re, sys
# Each line: "W ms (about w), R ms (about r)" for the wrong and the right answer.
rows = [[float(x) for x in re.findall(r"[0-9.]+", line)] for line in open(sys.argv[1])]
rows = [r for r in rows if len(r) == 4]
def pct(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, max(0, -(-len(v) * p // 100) - 1))] if v else float("nan")
kinds = [("all keys", [0, 2]), ("wrong answer", [0]), ("right answer", [2])]
for label, columns in kinds:
    most = [r[c] for r in rows for c in columns]
    about = [r[c + 1] for r in rows for c in columns]
    over = sum(a > 30 for a in about)
    print("  %-13s n=%3d  about p50 %5.1f p95 %5.1f ms (over 30 ms: %d)  "
          "at most p50 %5.1f p95 %5.1f ms" % (label, len(about), pct(about, 50), pct(about, 95),
                                              over, pct(most, 50), pct(most, 95)))
STATS
  # shellcheck disable=SC2086
  if line=$(python3 "$session" "$program" "$dir" --rest $options 2>/dev/null); then
    echo "  at rest: ${line##*; }"
  else
    echo "  at rest: (the session failed)"
  fi
  bash "$lab" down "$dir" >/dev/null 2>&1 || true
  dir=
done
