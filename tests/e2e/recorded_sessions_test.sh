#!/usr/bin/env bash
# Whole piped sessions and fatal ends, compared byte for byte with what the
# program wrote when they were recorded: the screens' stream bytes, every
# report line with its module and address, and the exit status. The time of
# day stands still (faketime), so every random draw is the same each run.
#
#   recorded_sessions_test.sh PROGRAM            compares
#   QUILLORY_RECORD=1 recorded_sessions_test.sh PROGRAM
#                                                records anew (after a change
#                                                that is meant to change them)
#
# The recordings are gzip files in recorded/; `zcat` one to see it.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/need.sh"
need_tools python3
recorded="$here/recorded"
examples=$(realpath "$here/../../examples")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

faketime_lib=$(find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || fail "libfaketime.so.1 not found: install the faketime package (scripts/deps does)"

# SEED ALPHABET COUNT: COUNT keys drawn from ALPHABET (where \r and \t stand
# for Enter and TAB), the same every time.
random_keys() {
  python3 -c 'import random, sys
r = random.Random(int(sys.argv[1]))
keys = sys.argv[2].replace("\\r", "\r").replace("\\t", "\t")
sys.stdout.write("".join(r.choice(keys) for _ in range(int(sys.argv[3]))))' "$@"
}

# Folders of data files, each made by a function in the current folder.
crlf() { printf '%s\r\n' "$@"; }

make_examples() { cp -r "$examples"/. .; }
make_empty() { :; }
make_lf_list() { printf '1\nBirds\nBIRDS.DAT\n' >DATLOC.DAT; crlf 4 a 1 b 2 c 3 d 4 >BIRDS.DAT; }
make_lf_topic() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; printf '4\na\n1\nb\n2\nc\n3\nd\n4\n' >BIRDS.DAT; }
make_short_topic() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 12 a 1 b 2 c 3 d 4 >BIRDS.DAT; }
make_short_list() { crlf 3 Birds BIRDS.DAT Fish >DATLOC.DAT; }
make_blank_line() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 4 a 1 b 2 '' c 3 d 4 >BIRDS.DAT; }
make_blank_line_short() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 4 a 1 b 2 '' c 3 >BIRDS.DAT; }
make_open_quote() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 4 a 1 b '"2' c 3 d 4 >BIRDS.DAT; }
make_long_quote() {
  crlf 1 Birds BIRDS.DAT >DATLOC.DAT
  { crlf 4 a '"runs on'; head -c 40000 /dev/zero | tr '\0' x; } >BIRDS.DAT
}
make_missing_topic() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; }
make_missing_folder() { crlf 1 Birds 'NOWHERE\BIRDS.DAT' >DATLOC.DAT; }
make_word_count() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf four a 1 b 2 c 3 d 4 >BIRDS.DAT; }
make_huge_count() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 40000 a 1 b 2 c 3 d 4 >BIRDS.DAT; }
make_zero_list() { crlf 0 Birds BIRDS.DAT >DATLOC.DAT; }
make_negative_topic() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf -3 a 1 >BIRDS.DAT; }
make_type_mark() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; crlf 4.5% a 1 >BIRDS.DAT; }
make_bad_name() { crlf 1 Birds 'BI*RDS.DAT' >DATLOC.DAT; }
make_empty_name() { crlf 1 Birds '' >DATLOC.DAT; }
make_folder_name() { crlf 1 Birds SUB >DATLOC.DAT; mkdir SUB; }
make_fifo_name() { crlf 1 Birds PIPE.DAT >DATLOC.DAT; mkfifo pipe.dat; }
make_list_as_topic() { crlf 3 One DATLOC.DAT Two x Three y >DATLOC.DAT; }
make_end_mark() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; printf '4\r\na\r\n1\r\nb\r\n2\x1a\r\nc\r\n3\r\nd\r\n4\r\n' >BIRDS.DAT; }
make_bom_topic() { crlf 1 Birds BIRDS.DAT >DATLOC.DAT; printf '\xef\xbb\xbf4\r\na\r\n1\r\nb\r\n2\r\nc\r\n3\r\nd\r\n4\r\n' >BIRDS.DAT; }

# Topics the program accepts that try its edges: few terms, empty texts, long
# words and terms, control bytes and code page bytes in the texts, and a list
# of more topics than the menu shows.
make_odd_topics() {
  {
    crlf 21 'Few terms' FEW.DAT 'Control bytes' CONTROL.DAT 'Long texts' LONG.DAT
    crlf 'Two terms' TWO.DAT 'One term' ONE.DAT
    for i in $(seq 6 21); do crlf "Filler $i" FEW.DAT; done
  } >DATLOC.DAT
  crlf 3 one 'the first' two '' three 'the third' >FEW.DAT
  crlf 2 alpha 'first letter' beta 'second letter' >TWO.DAT
  crlf 1 only 'the only one' >ONE.DAT
  {
    crlf 6
    printf 'bell\x07ring\r\nrings\x07 the\x07 bell\r\n'
    printf 'tab\there\r\ncolumns\tat\teight\tand\tmore\tand\tmore\tand\tmore\tand\tmore\tthen\tsome\r\n'
    printf 'home\x0bkey\r\nup\x1e and\x1fdown\x1c right\x1dleft\r\n'
    printf 'clear\x0cscreen\r\nline\nfeed and\rreturn\r\n'
    printf 'box \xc4\xcd\xb3\xba\r\ncode page \x80\x81\x82 \xe0\xe1\xe2 \xfe\xff\x00end\r\n'
    printf '"  quoted, with blanks  "\r\n"a ""b"" c"\r\n'
  } >CONTROL.DAT
  local word80 word90 sentence
  word80=$(printf 'w%.0s' $(seq 80))
  word90=$(printf 'L%.0s' $(seq 90))
  sentence=$(printf 'word%s ' $(seq 40))
  {
    crlf 5
    crlf "$word80" "$sentence"
    crlf "short" "$word90 and then a tail of words that wraps $word90 again"
    crlf "$sentence" "$(printf 'x%.0s' $(seq 76))"
    crlf "exact" "$(printf 'y%.0s' $(seq 75)) z"
    crlf "blank80" "$(printf 'q%.0s' $(seq 79))  two blanks at eighty"
  } >LONG.DAT
}

# name | folder | first keys | then random keys: SEED ALPHABET COUNT
cases=(
  "examples_a|examples||1 abcdxrnysqe 1500"
  "examples_b|examples||2 abcdxrnysqeQRNY\r 1500"
  "examples_c|examples||3 nrsabcdeabcdabcdabcdq 2500"
  "examples_sound|examples|ysa|4 abcdx 150"
  "examples_d|examples|nse|9 abcdxr 800"
  "odd_d|odd_topics|nse|10 abcdxq 300"
  "odd_sound|odd_topics|ysb|11 abcdx 150"
  "odd_a|odd_topics||5 abcdexrnysq 2000"
  "odd_b|odd_topics||6 nsabcdeABCDEr\r\t 2500"
  "odd_c|odd_topics||7 nsbbbbbccccaaaaexq 2000"
  "no_list|empty|nsa|"
  "lf_list|lf_list|nsa|"
  "lf_topic|lf_topic|nsa|"
  "short_topic|short_topic|nsa|"
  "short_list|short_list|nsa|"
  "blank_line|blank_line|nsa|"
  "blank_line_short|blank_line_short|nsa|"
  "open_quote|open_quote|nsa|"
  "long_quote|long_quote|nsa|"
  "missing_topic|missing_topic|nsa|"
  "missing_folder|missing_folder|nsa|"
  "word_count|word_count|nsa|"
  "huge_count|huge_count|nsa|"
  "zero_list|zero_list|nsa|"
  "negative_topic|negative_topic|nsa|"
  "type_mark|type_mark|nsa|"
  "bad_name|bad_name|nsa|"
  "empty_name|empty_name|nsa|"
  "folder_name|folder_name|nsa|"
  "fifo_name|fifo_name|nsa|"
  "end_mark|end_mark|nsa|"
  "bom_topic|bom_topic|nsa|"
  "list_as_topic|list_as_topic|nsa|8 abcdx 60"
)

keys_of() {
  printf '%s' "$1"
  [ -z "$2" ] || random_keys $2
}

mkdir -p "$recorded"
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name folder first then <<<"$entry"
  dir="$work/$name"
  mkdir -p "$dir"
  (cd "$dir" && "make_$folder")
  keys_of "$first" "$then" >"$work/$name.keys"
  status=0
  (cd "$dir" && TZ=UTC LD_PRELOAD="$faketime_lib" FAKETIME='2026-12-24 09:30:15' \
    FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    timeout 120 "$program" <"$work/$name.keys" >"$work/$name.out" 2>/dev/null) || status=$?
  printf '\n-- exit status %d\n' "$status" >>"$work/$name.out"
  if [ "${QUILLORY_RECORD:-}" = 1 ]; then
    gzip -n -9 <"$work/$name.out" >"$recorded/$name.out.gz"
  elif ! zcat "$recorded/$name.out.gz" | cmp -s - "$work/$name.out"; then
    echo "FAIL: $name differs from its recording:" >&2
    diff <(zcat "$recorded/$name.out.gz" | od -c) <(od -c "$work/$name.out") | head -20 >&2 || true
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "recorded sessions: ok"
