#!/usr/bin/env bash
# Includes point down the rooms only: the main loop and command line, then
# the history of answers read back (which the tool shares), the review, the dialogue (banner, prompts, key reader, topic menu), the
# topics, the console, the text. The terminal and
# sound rooms sit beside the console: only the program's start-up and its
# main.cc reach them. The topic tool stands on the text, the console, the
# topics, the review's layout and its history rows, and the history read
# back, never on the terminal or sound; and its binary links neither their
# libraries. Within the tool the rooms stand on each other in turn: the data
# files and messages, reading decks, writing topic files and the list; the
# check rules on the files and the writing; the verbs on top of them all.
#   layering_test.sh [QUILLORY-TOPIC-BINARY]
# Tests and the shared fakes may include anything.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tool_binary=${1:-}
cd "$top/src"

# The room of a file or header, by its rank from the bottom; "tool" for the
# topic tool, "side" for the terminal and sound.
layer() {
  case $1 in
    text/*) echo 0 ;;
    console/*) echo 1 ;;
    topics/*) echo 2 ;;
    dialogue/*) echo 3 ;;
    review/*) echo 4 ;;
    history/*) echo 5 ;;
    control/*) echo 6 ;;
    sound/* | terminal/*) echo side ;;
    topic_tool/*) echo tool ;;
    main.cc) echo 7 ;;
    *) echo unknown ;;
  esac
}

# The tool's rooms, by rank: a room may include its own headers and those
# of the rooms its rank lists.
tool_room() {
  case $1 in
    topic_tool/files/*) echo files ;;
    topic_tool/decks/*) echo decks ;;
    topic_tool/writing/*) echo writing ;;
    topic_tool/check/*) echo check ;;
    topic_tool/*) echo verbs ;;
  esac
}

tool_allowed() {  # FILE HEADER, both of the tool
  local from to
  from=$(tool_room "$1")
  to=$(tool_room "$2")
  [ "$from" = "$to" ] && return 0
  case $from:$to in
    decks:files) return 0 ;;
    writing:files | writing:decks) return 0 ;;
    check:files | check:writing) return 0 ;;
    verbs:*) return 0 ;;
  esac
  return 1
}

allowed() {  # FILE HEADER
  local from to
  from=$(layer "$1")
  to=$(layer "$2")
  [ "$to" != unknown ] || return 1
  case $from in
    tool)
      case $2 in
        topic_tool/*)
          tool_allowed "$1" "$2"
          return
          ;;
        text/* | console/* | topics/* | history/* | review/question_screen.h | review/choice_wrap.h | review/answer_history.h) return 0 ;;
        *) return 1 ;;
      esac
      ;;
    side)
      # Sound stands on the console alone; the terminal on the console and,
      # for the start-up that makes the speaker, sound.
      case $1:$2 in
        sound/*:sound/* | sound/*:console/* | sound/*:text/*) return 0 ;;
        terminal/*:terminal/* | terminal/*:sound/* | terminal/*:console/* | terminal/*:text/*) return 0 ;;
        *) return 1 ;;
      esac
      ;;
    7)
      [ "$to" != tool ]
      return
      ;;
  esac
  [ "$to" != tool ] && [ "$to" != side ] && [ "$to" -le "$from" ]
}

failed=0
while IFS= read -r file; do
  case $file in *_test.cc | *_fuzz.cc | testing/*) continue ;; esac
  if [ "$(layer "$file")" = unknown ]; then
    echo "FAIL: $file belongs to no room; name it in tests/source/layering_test.sh" >&2
    failed=1
    continue
  fi
  while IFS= read -r header; do
    if ! allowed "$file" "$header"; then
      echo "FAIL: $file includes \"$header\", which is above it or beside it" >&2
      failed=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cc' -o -name '*.h' | sed 's|^\./||' | sort)

# The tool lays out its screens on a screen model of its own: it never
# installs the program's console, nor prints through one.
if grep -rn -E 'console::(Install|Current)\b' topic_tool --include='*.cc' --include='*.h' | grep -v -E '_test\.cc:|_fuzz\.cc:'; then
  echo "FAIL: the topic tool uses the installed console (above); print on a console::Screen of its own" >&2
  failed=1
fi

# What the tool's binary needs of the system: neither the sound nor the
# terminal library, nor those of the decks that are not text.
if [ -n "$tool_binary" ]; then
  command -v readelf >/dev/null || { echo "FAIL: readelf is missing (binutils)" >&2; exit 1; }
  needed=$(readelf -d "$tool_binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for lib in $needed; do
    case $lib in
      libasound* | libncurses* | libtinfo* | libpulse* | libpipewire*)
        echo "FAIL: $tool_binary needs $lib, a library of the terminal or sound" >&2
        failed=1
        ;;
      libxml2* | libzip* | libzstd* | libsqlite3*)
        echo "FAIL: $tool_binary needs $lib, which it loads only when a deck needs it" >&2
        failed=1
        ;;
    esac
  done
  # Nor may it carry their code statically.
  if nm -C "$tool_binary" 2>/dev/null | grep -q -E ' (sound|terminal)::'; then
    echo "FAIL: $tool_binary carries code of the sound or terminal room:" >&2
    nm -C "$tool_binary" | grep -E ' (sound|terminal)::' | head -5 >&2
    failed=1
  fi
fi
[ "$failed" -eq 0 ] || exit 1
echo "layering: ok"
