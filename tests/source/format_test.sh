#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format leaves it, in the house style
# of .clang-format. Debian 12's clang-format (14) and Debian 13's (19) both
# pass: where they would differ, the code is written so that they agree.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
command -v clang-format >/dev/null ||
  { echo "SKIP: clang-format is missing (scripts/deps test installs it)"; exit 77; }
version=$(clang-format --version | sed 's/^.*version \([0-9][0-9.]*\).*$/clang-format \1/')
mapfile -t files < <(find src bench -name '*.cc' -o -name '*.h' | sort)
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "FAIL: $version: run clang-format -i on the files above, in a layout that" \
    "clang-format 14 and 19 both leave as it is" >&2
  exit 1
fi
echo "format: ok (${#files[@]} files, $version)"
