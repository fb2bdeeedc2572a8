// The text rules every imported field goes through: a line break inside a
// field becomes a blank, and blanks at either end go; runs of blanks inside
// stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace topic_tool {

// CR LF, LF and CR alone each become one blank; then blanks (20h) at
// either end are removed.
std::string CleanText(std::string_view text);

// Whether CleanText would change more than the blanks at the ends.
bool HasLineBreak(std::string_view text);

// Removes blanks at either end.
std::string_view TrimBlanks(std::string_view text);

}  // namespace topic_tool
