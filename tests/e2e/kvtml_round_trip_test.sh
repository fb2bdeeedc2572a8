#!/usr/bin/env bash
# Every example topic goes out as a vocabulary file (export --format kvtml)
# and comes back with import unchanged: the same texts in the same
# encoding. The file is XML a strict parser takes.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
utf8() { [[ $(head -c 3 "$1" | od -An -tx1) == " ef bb bf" ]]; }

cp -r "$examples" "$dir/examples"
cd "$dir/examples"
count=0
while IFS= read -r file; do
  file=${file%$'\r'}
  [[ $file == *.DAT ]] || continue
  name=$(basename "${file//\\//}" .DAT)
  path=${file//\\//}
  "$tool" export "$file" --format kvtml >"$dir/$name.kvtml" || fail "export of $file"
  python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' "$dir/$name.kvtml" ||
    fail "$name.kvtml is not XML"
  mkdir "$dir/$name"
  (cd "$dir/$name" && "$tool" import "../$name.kvtml" --file "$name.DAT" >/dev/null) ||
    fail "import of $name.kvtml"
  "$tool" export "$file" --exact >"$dir/$name.before"
  (cd "$dir/$name" && "$tool" export "$name.DAT" --exact) >"$dir/$name.after"
  cmp -s "$dir/$name.before" "$dir/$name.after" ||
    fail "$file comes back with other texts: $(diff "$dir/$name.before" "$dir/$name.after" | head -n 5)"
  if utf8 "$path"; then before=utf8; else before=cp437; fi
  if utf8 "$dir/$name/$name.DAT"; then after=utf8; else after=cp437; fi
  [[ $before == "$after" ]] || fail "$file ($before) comes back as $after"
  count=$((count + 1))
done <DATLOC.DAT
((count >= 5)) || fail "only $count example topics"
echo "$count example topics came back unchanged"
