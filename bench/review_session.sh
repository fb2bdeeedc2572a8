#!/usr/bin/env bash
# CPU time per keystroke of a long piped session: a 1,000-term topic drilled
# through the stream form, every screen written to /dev/null.
# Usage: review_session.sh <path-to-quillory>
set -euo pipefail

bin=$(realpath "$1")
terms=1000
answers=3000  # fewer than the pass needs, so every key meets a question screen
runs=5

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '1\r\nBenchmark topic\r\nBENCH.DAT\r\n' >"$dir/DATLOC.DAT"
{
  printf '%d\r\n' "$terms"
  for ((i = 1; i <= terms; i++)); do
    printf 'Term number %d\r\n"The definition of term %d, long enough to read like a real one"\r\n' \
      "$i" "$i"
  done
} >"$dir/BENCH.DAT"

# No sound, random order, topic A, then blind answers: A and a key to go on.
{
  printf 'nra'
  for ((i = 0; i < answers; i++)); do printf 'A '; done
} >"$dir/keys"
keystrokes=$(stat -c %s "$dir/keys")

cd "$dir"
printf 'nra' | "$bin" >first-screen 2>/dev/null || true
if ! grep -q 'Which choice is most correct?' first-screen; then
  echo "review session: skipped, the program shows no question screen on this data"
  exit 0
fi

TIMEFORMAT='%3U %3S'
results=()
for ((r = 0; r < runs; r++)); do
  t=$({ time "$bin" <keys >/dev/null 2>/dev/null; } 2>&1)
  read -r user sys <<<"$t"
  results+=("$(awk -v u="$user" -v s="$sys" -v k="$keystrokes" \
    'BEGIN { printf "%.2f", (u + s) * 1e6 / k }')")
done
sorted=$(printf '%s\n' "${results[@]}" | sort -n)
best=$(head -n 1 <<<"$sorted")
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
echo "review session: $terms terms, $keystrokes keystrokes piped, stream form to /dev/null"
echo "review session: CPU time per keystroke: best $best us, median $median us ($runs runs)"
