#!/usr/bin/env bash
# Every C++ file of the tree is as clang-format leaves it, in the house style
# of .clang-format.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
command -v clang-format >/dev/null ||
  { echo "SKIP: clang-format is missing (scripts/deps test installs it)"; exit 77; }
mapfile -t files < <(find src bench -name '*.cc' -o -name '*.h' | sort)
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "FAIL: run clang-format -i on the files above" >&2
  exit 1
fi
echo "format: ok (${#files[@]} files)"
