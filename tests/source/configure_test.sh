#!/usr/bin/env bash
# The tree configures without its tests too, as the installer and a Debian
# build with nocheck configure it; a test-only setting outside the tests'
# block once stopped both.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cmake -S "$top" -B "$work" -DQUILLORY_TESTS=OFF >"$work.log" 2>&1; then
  cat "$work.log" >&2
  rm -f "$work.log"
  echo "FAIL: cmake -DQUILLORY_TESTS=OFF does not configure" >&2
  exit 1
fi
rm -f "$work.log"
echo "configure without tests: ok"
