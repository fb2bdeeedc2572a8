#!/usr/bin/env bash
# scripts/test_report gives each skipped test's own reason: GoogleTest's
# message (printed after "FILE:LINE: Skipped", where the report once showed
# only its "[  SKIPPED ]" lines) and a script's "SKIP:" line; and with
# --none-skipped it fails on a skip.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/ctest-results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="here" tests="3" failures="0" disabled="0" skipped="2">
<testcase name="Suite.NeedsRoot" status="skipped"><skipped message="skipped"/><system-out>[ RUN      ] Suite.NeedsRoot
src/some_test.cc:12: Skipped
needs root, to make a file its user does not own

[  SKIPPED ] Suite.NeedsRoot (0 ms)
</system-out></testcase>
<testcase name="e2e.servers" status="skipped"><skipped message="skipped"/><system-out>starting
SKIP: sound servers: no pulseaudio
</system-out></testcase>
<testcase name="e2e.fine" status="run"><system-out>ok</system-out></testcase>
</testsuite>
XML
want="$work: skipped Suite.NeedsRoot: needs root, to make a file its user does not own
$work: skipped e2e.servers: SKIP: sound servers: no pulseaudio"
got=$("$top/scripts/test_report" "$work")
[ "$got" = "$want" ] || { echo "FAIL: the report says:"$'\n'"$got"$'\n'"instead of:"$'\n'"$want" >&2; exit 1; }
if "$top/scripts/test_report" --none-skipped "$work" >/dev/null; then
  echo "FAIL: --none-skipped passes a run with skipped tests" >&2
  exit 1
fi
echo "test report: each skip with its reason: ok"
