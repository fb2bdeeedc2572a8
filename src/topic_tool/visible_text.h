// Texts of the history as a person reads them on a terminal: control bytes
// as visible escapes, and lines cut at the terminal's width.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace topic_tool {

// `text` (UTF-8) with TAB, LF and CR as \t, \n and \r, a backslash as \\,
// and every other control byte as ^ and its letter (ESC is ^[, DEL ^?).
std::string VisibleText(std::string_view text);

// The columns of the terminal `out` is, or 80 when it is none.
int ColumnsOf(std::FILE* out);

// `line` (UTF-8) cut to `columns` characters, its last one … when cut.
std::string FitLine(std::string_view line, int columns);

}  // namespace topic_tool
