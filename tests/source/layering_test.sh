#!/usr/bin/env bash
# Includes point down the layers only: the main loop, then the review, the
# topics, the prompts and key reader, the console. The topic tool stands on
# the topics and the console, but never on the terminal or the speaker; of
# the review it uses only the question screen's choices, to lay out a screen
# as the program does.
# Tests and the shared fakes may include anything.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top/src"

# The layer of a file or header, from the bottom; "tool" for the topic tool.
layer() {
  case $1 in
    console/*) echo 0 ;;
    control/prompts.* | control/key_reader.* | control/command_line.*) echo 1 ;;
    topics/*) echo 2 ;;
    review/*) echo 3 ;;
    control/main_loop.*) echo 4 ;;
    topic_tool/*) echo tool ;;
    main.cc) echo 5 ;;
    *) echo unknown ;;
  esac
}

allowed() {  # FILE HEADER
  local from to
  from=$(layer "$1")
  to=$(layer "$2")
  [ "$to" != unknown ] || return 1
  if [ "$from" = tool ]; then
    case $2 in
      console/terminal_backend.h | console/speaker.h | console/startup.h) return 1 ;;
      console/* | topics/* | topic_tool/* | review/question_screen.h) return 0 ;;
      *) return 1 ;;
    esac
  fi
  [ "$to" != tool ] && [ "$to" -le "$from" ]
}

failed=0
while IFS= read -r file; do
  case $file in *_test.cc | testing/*) continue ;; esac
  if [ "$(layer "$file")" = unknown ]; then
    echo "FAIL: $file belongs to no layer; name it in tests/source/layering_test.sh" >&2
    failed=1
    continue
  fi
  while IFS= read -r header; do
    if ! allowed "$file" "$header"; then
      echo "FAIL: $file includes \"$header\", which is above it" >&2
      failed=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cc' -o -name '*.h' | sed 's|^\./||' | sort)
[ "$failed" -eq 0 ] || exit 1
echo "layering: ok"
