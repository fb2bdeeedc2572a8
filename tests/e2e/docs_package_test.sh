#!/usr/bin/env bash
# The manual pages render without warnings, and the Debian package of this
# build installs a program that runs.
set -euo pipefail
program=$(realpath "$1")
build=$(dirname "$program")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

for page in "$source_dir"/docs/man/*.[15]; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  warnings=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/out/quillory_*.deb)
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/quillory usr/share/man/man1/quillory.1 usr/share/man/man5/quillory-data.5 \
         usr/share/quillory/examples/DATLOC.DAT; do
  [ -e "$work/root/$f" ] || fail "package lacks $f"
done

cd "$work/root/usr/share/quillory/examples"
status=0
printf 'ns' | "$work/root/usr/bin/quillory" >"$work/out.txt" || status=$?
[ "$status" -eq 0 ] || fail "installed program: status $status"
grep -q "Select a topic to review:" "$work/out.txt" || fail "installed program did not show the menu"
echo "docs and package: ok"
