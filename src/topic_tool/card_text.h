// The text rules every imported field goes through: a line break inside a
// field becomes a blank, and blanks at either end go; runs of blanks inside
// stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace topic_tool {

// CR LF, LF and CR alone each become one blank; then blanks (U+0020) at
// either end are removed.
std::u32string CleanText(std::u32string_view text);

// Removes blanks at either end.
std::u32string_view TrimBlanks(std::u32string_view text);

}  // namespace topic_tool
