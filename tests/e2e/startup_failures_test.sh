#!/usr/bin/env bash
# A console that cannot be set up ends at once with the start-up report: a
# line end, the message and a line end on standard output, nothing else
# there, the reason on standard error, status 1.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# With one descriptor to spare (enough to load the program, one short of a
# pipe), the signal pipe cannot be made.
no_spare_descriptors() {
  exec </dev/null >out.bin 2>err.txt
  local fd
  for fd in $(ls "/proc/$BASHPID/fd"); do
    [ "$fd" -le 2 ] || eval "exec $fd>&-"
  done
  ulimit -n 4
  exec "$program"
}
status=0
(no_spare_descriptors) || status=$?
[ "$status" -eq 1 ] || fail "no descriptors: status $status, want 1"
printf '\r\nError during run-time initialization\r\n' | cmp -s - out.bin ||
  fail "no descriptors: output $(od -c out.bin)"
grep -qx 'quillory: cannot make the signal pipe: Too many open files' err.txt ||
  fail "no descriptors: stderr $(cat err.txt)"
echo "startup failures: ok"
