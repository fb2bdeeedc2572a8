#!/usr/bin/env bash
# quillory-topic out of memory: an import of a deck larger than the memory
# it may take fails with a message and status 1, leaves the folder as it
# was, and is never ended by a signal.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v python3 >/dev/null || { echo "SKIP: python3 is missing"; exit 77; }

# The address space the tool needs to start and say its version, found by
# halving, so that the limit below holds on any machine's libraries.
low=1024 high=4194304
while [ $((high - low)) -gt 1024 ]; do
  mid=$(((low + high) / 2))
  if (ulimit -v "$mid" && "$tool" --version >/dev/null 2>&1); then high=$mid; else low=$mid; fi
done
# 32,767 cards of 3,000 bytes each: about 200 MB, far more than the margin.
python3 -c '
import sys
row = "t{0}\t" + "d" * 3000 + "\n"
sys.stdout.write("".join(row.format(i) for i in range(32767)))' >deck.tsv
limit=$((high + 65536))

status=0
(ulimit -v "$limit" && exec "$tool" import deck.tsv --name Big --file BIG.DAT) \
  >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "status $status under a limit of $limit KiB: $(cat err.txt)"
grep -qx 'quillory-topic: error: out of memory' err.txt ||
  fail "the message: $(cat err.txt)"
left=$(ls -A | grep -v -x -e deck.tsv -e out.txt -e err.txt || true)
[ -z "$left" ] || fail "left in the folder: $left"
echo "out of memory: ok (limit $limit KiB)"

# A deck of far more cards than a topic holds is refused at the first card
# past the limit, in about the deck's own memory: the records after it are
# not read. Two million short rows, 8 MB, would take many times that.
python3 -c '
import sys
sys.stdout.write("a\tb\n" * 2000000)' >over.tsv
limit=$((high + 2 * $(stat -c %s over.tsv) / 1024))
status=0
(ulimit -v "$limit" && exec "$tool" import over.tsv --name Over --file OVER.DAT) \
  >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "oversized deck: status $status under $limit KiB: $(cat err.txt)"
printf '%s\n' 'over.tsv:32768:1: error: card 32,768: a topic holds at most 32,767 cards' \
  'quillory-topic: no topic written (1 error)' | cmp -s - err.txt ||
  fail "oversized deck under $limit KiB: $(cat err.txt)"
left=$(ls -A | grep -v -x -e deck.tsv -e over.tsv -e out.txt -e err.txt || true)
[ -z "$left" ] || fail "left in the folder: $left"
echo "oversized deck: ok (limit $limit KiB)"
