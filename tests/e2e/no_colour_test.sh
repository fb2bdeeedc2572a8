#!/usr/bin/env bash
# NO_COLOR set and not empty: the screens in the terminal's own colours, the
# letters to press and the verdicts in bold instead of light green and red.
# Set but empty, it is as if unset. The stream form has no colours anyway
# and is the same either way.
set -euo pipefail
program=$(realpath "$1")
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/screens.sh"
source "$(dirname "$0")/lib/questions.sh"

work="$tmux_scratch/work"
mkdir -p "$work"
write_two_topics "$work"
# What the screen's escapes mean, whatever spelling tmux gives them (3.3a
# follows a reset with the default colours, 3.5a does not): each line with
# its bold runs in [ ], and the SGR parameters that set a colour other than
# the terminal's own (39 and 49 are its own), one a line.
sgr_meaning() {
  tmux_colours | python3 -c '
import re, sys
mode = sys.argv[1]
for line in sys.stdin.read().split("\n"):
    bold, shown, at = False, "", 0
    for m in re.finditer(r"\x1b\[([0-9;:]*)m|\x1b[^m]*?[A-Za-z]|(.)", line, re.S):
        if m.group(2) is not None:
            shown += m.group(2)
            continue
        if m.group(1) is None:
            continue
        codes = [c for c in re.split("[;:]", m.group(1))] or ["0"]
        for c in codes:
            n = int(c) if c else 0
            if n == 0 or n == 22:
                if bold: shown += "]"
                bold = False
            elif n == 1:
                if not bold: shown += "["
                bold = True
            elif mode == "colours" and (30 <= n <= 38 or 40 <= n <= 48 or 90 <= n <= 97 or 100 <= n <= 107):
                print(m.group(0).replace("\x1b", "ESC"))
    if bold: shown += "]"
    if mode == "bold": print(shown)
' "$1"
}
colour_escapes() { sgr_meaning colours; }
bold_marked() { sgr_meaning bold; }

for value in 1 ""; do
  tmux_start "$work" env NO_COLOR="$value" "$program"
  tmux_wait_screen "$sound_prompt"
  tmux_text n
  tmux_wait_screen "$order_prompt"
  if [ -n "$value" ]; then
    [[ "$(bold_marked)" == *'[R]andomly or [S]equentially.'* ]] ||
      tmux_fail "NO_COLOR: R and S not bold: $(tmux_colours | sed -n 10p | od -c)"
    [ -z "$(colour_escapes)" ] || tmux_fail "NO_COLOR: colours: $(colour_escapes | od -c | head)"
  else
    [ -n "$(colour_escapes)" ] || tmux_fail "NO_COLOR empty: no colours"
  fi
  tmux_text s
  tmux_wait_text "A. Alpha topic"
  tmux_text a
  tmux_wait_for "the question" asking
  if [ -n "$value" ]; then
    [[ "$(bold_marked)" == *'[A]:  '* ]] ||
      tmux_fail "NO_COLOR: the choice letters not bold: $(tmux_colours | grep ':  ' | od -c | head)"
  fi
  found=$(tmux_screen | python3 "$questions_answers" answer "$work" A.DAT)
  wrong=$(tr ABCD BCDA <<<"${found#*$'\t'}")
  tmux_text "$wrong"
  tmux_wait_for "the verdict" judged "$wrong is incorrect."
  if [ -n "$value" ]; then
    [[ "$(bold_marked)" == *"[$wrong] is incorrect."* ]] ||
      tmux_fail "NO_COLOR: the verdict's letter not bold: $(tmux_colours | grep incorrect | od -c)"
    [ -z "$(colour_escapes)" ] || tmux_fail "NO_COLOR: colours in the question: $(colour_escapes | od -c | head)"
  fi
done

# The stream form is the same with and without it, on a clock that stands
# still so that both draw the same.
cd "$work"
faketime_lib=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || tmux_fail "libfaketime.so.1 not found: install the faketime package"
for value in "" 1; do
  printf 'nsaabcdabcdabcdabcdabcd' |
    env NO_COLOR="$value" LD_PRELOAD="$faketime_lib" FAKETIME='2026-12-24 09:30:15' \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$program" >"stream$value.bin" 2>/dev/null || true
done
grep -q 'alpha1:' stream.bin || tmux_fail "the stream run did not reach a question"
cmp -s stream.bin stream1.bin || tmux_fail "the stream form differs under NO_COLOR"
echo "no colour: ok"
