// The console as plain byte streams, for a redirected standard output or a
// terminal that cannot place its cursor: explicit line ends as CR LF, no
// screen control, keys from standard input.
#pragma once

#include <memory>
#include <string>

#include "console/backend.h"

namespace terminal {

struct StreamOptions {
  int inputFd = 0;
  int outputFd = 1;
  int wakeFd = -1;  // the signal pipe, as KeyInput takes it
  // The input is a terminal: its modes are set raw without echo while the
  // program runs, and put back by Restore.
  bool rawInput = false;
  // The terminal's escape sequences and UTF-8 characters are decoded into
  // keys; otherwise every byte is a key.
  bool decodeKeys = false;
  bool utf8 = false;
};

// Null, with `error` set, when the input terminal's modes cannot be set.
std::unique_ptr<console::Backend> MakeStreamBackend(
    const StreamOptions& options, std::string* error);

}  // namespace terminal
