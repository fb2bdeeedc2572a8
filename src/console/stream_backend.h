// The console as plain byte streams, for a redirected standard input or
// output: explicit line ends as CR LF, no screen control, keys byte by byte.
#pragma once

#include <memory>

#include "console/backend.h"

namespace console {

// Writes to outputFd and reads keys from inputFd, one byte a key.
std::unique_ptr<Backend> MakeStreamBackend(int inputFd, int outputFd);

}  // namespace console
