#!/usr/bin/env bash
# Start-up: from the program's start to its first screen on a pipe (the sound
# prompt), and its peak memory, with sound off. Measured with ALSA's default
# going to a desktop's sound server: the sound lab's PulseAudio where it can
# start (tests/sound/lab.sh), else ALSA's pulse plugin configuration alone. A run with the sound turned on shows what the device
# costs once it is opened, in the background.
# Usage: startup.sh <path-to-quillory>
set -euo pipefail

program=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
lab_script=$top/tests/sound/lab.sh
store=$(dirname "$program")/sound-lab
runs=21

dir=$(mktemp -d)
lab=
cleanup() {
  [ -z "$lab" ] || bash "$lab_script" down "$lab" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

printf '1\r\nColours\r\nCOL.DAT\r\n' >"$dir/DATLOC.DAT"
printf '4\r\nRed\r\nBlood\r\nGreen\r\nGrass\r\nBlue\r\nSky\r\nWhite\r\nSnow\r\n' >"$dir/COL.DAT"

home=$dir/home
mkdir -p "$home"
setting="ALSA default -> pulse plugin, no server"
if LAB_OWNER=$$ bash "$lab_script" pulse-up "$dir/lab" "$store" >/dev/null 2>&1; then
  lab=$dir/lab
  eval "$(cat "$lab/env")"
  home=$lab/home
  setting="ALSA default -> the sound lab's PulseAudio"
else
  printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$home/.asoundrc"
fi

# Prints "MILLISECONDS KIB" per run: the time until the first screen's last
# line has come (the harness's own start of a process included), and the peak
# resident memory then, or half a second after turning the sound on.
measure() {
  python3 - "$program" "$home" "$dir" "$runs" "$1" <<'PY'
import os, select, subprocess, sys, time
program, home, folder, runs, keys = sys.argv[1:6]
env = dict(os.environ, HOME=home)
for _ in range(int(runs)):
    start = time.perf_counter()
    proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, cwd=folder, env=env, bufsize=0)
    out = b""
    while b"(y/N)" not in out:
        ready, _, _ = select.select([proc.stdout], [], [], 30)
        chunk = os.read(proc.stdout.fileno(), 65536) if ready else b""
        if not chunk:
            sys.exit("startup: no first screen")
        out += chunk
    first = time.perf_counter() - start
    if keys:
        proc.stdin.write(keys.encode())
        time.sleep(0.5)  # time for the device to open in the background
    # The high-water mark of the program's own image (a child's rusage would
    # count the harness it was forked from).
    with open("/proc/%d/status" % proc.pid) as f:
        peak = next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
    proc.stdin.close()
    while os.read(proc.stdout.fileno(), 65536):
        pass
    proc.wait()
    print("%.3f %d" % (first * 1000, peak))
PY
}

report() {
  sort -n | awk -v what="$1" '{ t[NR] = $1; m[NR] = $2 }
    END { mid = int((NR + 1) / 2); max = 0; for (i in m) if (m[i] > max) max = m[i]
          printf "startup: %s: start to first screen: best %.2f ms, median %.2f ms; peak memory %.1f MiB (%d runs)\n",
                 what, t[1], t[mid], max / 1024, NR }'
}

echo "startup: $setting"
measure "" | report "sound off"
measure "y" | report "sound on (device opened after the first screen)"
