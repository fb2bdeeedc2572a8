#!/usr/bin/env bash
# The manual pages render without warnings, through groff and through man.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
source "$here/lib/need.sh"
need_tools groff man

fail() { echo "FAIL: $*" >&2; exit 1; }

for page in "$source_dir"/docs/man/*.[1-9]; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done
echo "docs: ok"
