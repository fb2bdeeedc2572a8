#!/usr/bin/env bash
# quillory-topic does its work in one pass of its own: a user at the limit of
# their processes imports and edits as any other, and a deck cut short while
# it is read is an error the tool reports, never a signal that ends it.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/need.sh"
need_tools python3 prlimit setpriv
dir=$(mktemp -d)
trap 'kill "${cutter:-}" 2>/dev/null || true; rm -rf "$dir"' EXIT
chmod 755 "$dir"
cd "$dir"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A deck of CARDS cards, about 200 bytes each, into FILE.
make_deck() {
  python3 - "$1" "$2" <<'PY'
import sys
cards, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w") as out:
    for i in range(1, cards + 1):
        out.write("term %d\tthe definition of %d, %s\n" % (i, i, "word " * 36))
PY
}

# --- A user whose processes are at their limit ---------------------------
# The limit counts the user's processes and threads, so it is only a limit
# for a user who is not root: the runs are made as nobody.
if [ "$(id -u)" -ne 0 ]; then
  echo "note: not root, so the runs as another user are left out"
else
  mkdir limited && chmod 777 limited
  make_deck 7000 limited/deck.tsv
  # The build folder may be closed to other users (a clone in a private
  # temporary folder): nobody runs a copy of the tool from here.
  install -m 755 "$tool" "$dir/quillory-topic"
  limited_tool=$dir/quillory-topic
  as_nobody() {
    local processes=$1
    shift
    # The sanitizer's leak check starts a thread of its own at the end.
    (cd limited &&
      export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" &&
      setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        prlimit --nproc="$processes" -- "$@")
  }
  # The import starts nothing beside itself: one process is all it may have.
  as_nobody 1 "$limited_tool" import deck.tsv --name Limited >out.txt 2>err.txt ||
    fail "import with one process: $(cat err.txt)"
  grep -q '7000 cards written to LIMITED.DAT' out.txt || fail "$(cat out.txt)"
  # The edit starts the editor, a shell whose builtins write the new deck,
  # and nothing else, at any limit that lets the editor start.
  for processes in 2 5 6 7; do
    TMPDIR=$dir/limited EDITOR="printf 'term %s\\tdefinition\\n' $processes 1 2 3 4 5 6 7 >" \
      as_nobody "$processes" "$limited_tool" edit A >out.txt 2>err.txt ||
      fail "edit with $processes processes: $(cat err.txt)"
    grep -q "term $processes" limited/LIMITED.DAT ||
      fail "edit with $processes processes: $(cat out.txt err.txt)"
  done
fi

# --- A deck cut short while it is read ------------------------------------
make_deck 32767 whole.tsv
cp whole.tsv deck.tsv
python3 - <<'PY' &
import os, time
whole = open("whole.tsv", "rb").read()
# Cut the deck short and write it whole again, over and over, for as long
# as the imports run.
end = time.time() + 120
while time.time() < end:
    with open("deck.tsv", "r+b") as deck:
        deck.truncate(4096)
        deck.seek(0)
        deck.write(whole)
PY
cutter=$!
for run in $(seq 1 40); do
  mkdir "run$run"
  status=0
  (cd "run$run" && "$tool" import ../deck.tsv --name Cut >out.txt 2>err.txt) ||
    status=$?
  [ "$status" -lt 128 ] ||
    fail "run $run ended by signal $((status - 128)): $(cat "run$run/err.txt")"
  [ "$status" -eq 0 ] || [ -s "run$run/err.txt" ] ||
    fail "run $run failed with status $status and said nothing"
done
kill "$cutter" 2>/dev/null || true
echo "PASS"
