#!/usr/bin/env bash
# The fresh-root test runs each step in the background so that a signal
# can stop it; the step's own status must come back, or a failing
# `make test` is reported as passed. Its helper once returned that of the
# line after the wait.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
helper=$(sed -n '/^in_background() {$/,/^}$/p' "$top/scripts/fresh_test")
[ -n "$helper" ] || { echo "FAIL: no in_background in scripts/fresh_test" >&2; exit 1; }
eval "$helper"
for want in 0 1 7; do
  got=0
  in_background sh -c "exit $want" || got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: a step that exits $want comes back as $got" >&2
    exit 1
  fi
done
echo "fresh-test steps keep their status: ok"
