// The constants of the data files' format, for the program's reader and
// for the tool that writes and checks the files.
#pragma once

#include <cstddef>

#include "text/code_page.h"

namespace topics {

// The end of a file's data: nothing after the first one is read.
using text::kEndMark;

// The longest field, counted on the bytes a field collects.
inline constexpr std::size_t kMaxFieldBytes = 32766;

// The most records a count field can ask for: the largest 16-bit integer.
inline constexpr int kMostRecords = 32767;

}  // namespace topics
