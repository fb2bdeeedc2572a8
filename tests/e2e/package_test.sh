#!/usr/bin/env bash
# The Debian package, built with dpkg-buildpackage from a copy of the tree:
# the source package and the binary ones, with their .changes and
# .buildinfo; no lintian error or warning; the program, its compressed
# manual pages naming the package's folders, its examples and a README for
# the package's users; and the program it installs runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
source "$here/lib/need.sh"
need_tools dpkg-buildpackage dh lintian dpkg-deb file
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# What a failed build log says about why: each error with the lines around
# it (the cause is seldom at the end), then the end of the log.
why_failed() {
  grep -n -i -E -B4 -A4 '\berror\b|unmet|no such file|undefined reference|\*\*\*|\[ +FAILED +\]' "$1" |
    head -n 80 || true
  echo "--- the end of the log ($1) ---"
  tail -n 10 "$1"
}

nice -n 10 "$source_dir/scripts/package" "$work/out" >"$work/build.log" 2>&1 ||
  fail "the package did not build:"$'\n'"$(why_failed "$work/build.log")"
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb="$work/out/quillory_${version}_$arch.deb"
for f in "$deb" "$work/out/quillory_$version.dsc" "$work/out/quillory_$version.tar.xz" \
  "$work/out/quillory_${version}_$arch.changes" "$work/out/quillory_${version}_$arch.buildinfo"; do
  [ -f "$f" ] || fail "no $(basename "$f") in: $(ls "$work/out")"
done

# lintian exits with 1 when it could not check, 2 when it found a tag of
# these kinds; the tags are shown either way. The .changes names the source
# package and the binary ones.
status=0
lintian --pedantic --fail-on error,warning "$work/out/quillory_${version}_$arch.changes" \
  >"$work/lintian.txt" 2>"$work/lintian.err" || status=$?
[ "$status" -ne 1 ] || fail "lintian did not run: $(cat "$work/lintian.err" "$work/lintian.txt")"
tags=$(grep -E '^[EW]: ' "$work/lintian.txt" || true)
[ -z "$tags" ] && [ "$status" -eq 0 ] || fail "lintian --pedantic:"$'\n'"${tags:-$(cat "$work/lintian.txt")}"

[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section: $(dpkg-deb -f "$deb" Section)"
depends=$(dpkg-deb -f "$deb" Depends)
# ALSA and the deck readers' libraries are loaded when wanted, so they are
# named apart from those the binaries need.
[[ "$depends" == *libncursesw6* && "$depends" == *libasound2* && "$depends" == *libxml2* &&
  "$depends" == *libzip* && "$depends" == *libzstd1* && "$depends" == *libsqlite3-0* ]] ||
  fail "library dependencies not worked out: Depends: $depends"

root="$work/root"
dpkg-deb -x "$deb" "$root"
want=(usr/bin/quillory usr/bin/quillory-topic usr/share/doc/quillory/copyright
      usr/share/doc/quillory/changelog.gz)
for page in "$source_dir"/docs/man/*.[1-9]; do
  name=$(basename "$page")
  want+=("usr/share/man/man${name##*.}/$name.gz")
done
for f in "${want[@]}"; do
  [ -f "$root/$f" ] || fail "package lacks $f; it holds: $(cd "$root" && find . -type f | sort)"
done
# The README is the package users' own: no build commands, and no picture
# that the package does not hold.
readme=$root/usr/share/doc/quillory/README.md
[ -f "$readme" ] || fail "package lacks the README; it holds: $(ls "$root/usr/share/doc/quillory")"
! grep -n -E '\bmake (run|test|install|uninstall|package|bench|fuzz|docs|clean)\b' "$readme" || fail "the installed README explains make targets"
while read -r picture; do
  [ -f "$root/usr/share/doc/quillory/$picture" ] || fail "the installed README shows $picture, which is not shipped"
done < <(grep -o -E '!\[[^]]*\]\([^)]*\)' "$readme" | sed 's/.*(\(.*\))/\1/')
page=$(zcat "$root/usr/share/man/man1/quillory.1.gz")
[[ "$page" == *"/usr/share/quillory/examples"* && "$page" != *"/usr/local"* ]] ||
  fail "the packaged quillory(1) does not name /usr/share/quillory/examples alone"
uncompressed=$(find "$root/usr/share/man" -type f ! -name '*.gz')
[ -z "$uncompressed" ] || fail "manual pages not compressed: $uncompressed"
diff -r --exclude=.gitattributes "$source_dir/examples" "$root/usr/share/quillory/examples" ||
  fail "the installed examples differ from examples/"

# The licence in the package is the project's LICENSE, word for word.
licence=$(awk -v RS= '/^License: Expat\n/' "$root/usr/share/doc/quillory/copyright" | tail -n +2 |
  sed 's/^ //; s/^\.$//')
[ "$licence" = "$(sed -n '/^Permission/,$p' "$source_dir/LICENSE")" ] ||
  fail "the licence in debian/copyright is not that of LICENSE"

cd "$root/usr/share/quillory/examples"
status=0
printf 'ns' | "$root/usr/bin/quillory" >"$work/out.txt" || status=$?
[ "$status" -eq 0 ] || fail "installed program: status $status"
grep -q "Select a topic to review:" "$work/out.txt" || fail "installed program did not show the menu"
"$root/usr/bin/quillory-topic" export WEATHER.DAT >"$work/export.txt" ||
  fail "installed quillory-topic: status $?"
grep -q "^Cumulus" "$work/export.txt" || fail "installed quillory-topic: $(head -3 "$work/export.txt")"
echo "package: ok ($(cd "$work/out" && ls | tr '\n' ' '))"
