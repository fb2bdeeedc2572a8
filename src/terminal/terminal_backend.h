// The console on a real terminal through ncursesw: the 80 by 25 model drawn
// at the terminal's top left in its colours and glyphs (its blank row 25 left
// out on a window of 24 rows), only what changed sent, and keys from
// standard input.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/backend.h"

namespace terminal {

// The terminal description to draw with: `term` itself, or, when this
// machine has no entry for it, xterm-256color, then xterm. None when `term`
// is unset or names a terminal that cannot place its cursor (dumb), or when
// no entry can be found at all.
std::optional<std::string> FindTerminalType(const char* term, int outputFd);

struct TerminalOptions {
  std::string type;  // from FindTerminalType
  int inputFd = 0;
  int outputFd = 1;
  int wakeFd = -1;  // the signal pipe, as KeyInput takes it
  // Keys come from the terminal and are decoded; otherwise (redirected
  // input) every byte is a key.
  bool decodeKeys = true;
  bool utf8 = false;  // glyphs as Unicode; otherwise ASCII with '?'
  // The terminal's own colours throughout; what stands out in colour (the
  // letters to press, the verdicts) stands out in bold instead.
  bool noColour = false;
};

// Takes the terminal over: raw keys without echo, no alternate screen, so
// that the last screen stays when the program ends. Null, with `error` set,
// when the terminal cannot be set up.
std::unique_ptr<console::Backend> MakeTerminalBackend(
    const TerminalOptions& options, std::string* error);

// Bytes that put the terminal's attributes and cursor back to normal without
// the library, for a crash handler; empty until a terminal backend exists.
std::string_view TerminalResetBytes();

}  // namespace terminal
