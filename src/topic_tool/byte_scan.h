// Searching the bytes of a text a word or a block at a time: the tool's
// sources are megabytes, almost all of them plain ASCII, and a byte-by-byte
// loop would cost more than everything else the import does.
#pragma once

#include <cstddef>
#include <string_view>

namespace topic_tool {

// The first byte in [from, end) that is one of `stops` (a C string of
// bytes other than NUL), or `end`. NUL bytes in the range are passed over.
// REQUIRES: *end == '\0', as at the end of a std::string.
const char* FindAnyOf(const char* from, const char* end, const char* stops);

// How many bytes at the start of `text` are printable ASCII (20h to 7Eh).
std::size_t PrintableAsciiPrefix(std::string_view text);

// Copies the printable ASCII bytes at the start of `text` to `to` and
// returns how many. REQUIRES: `to` has room for text.size() bytes (some
// bytes after those copied may be written too).
std::size_t CopyPrintableAscii(std::string_view text, char* to);

// How many bytes at the start of `text` are ASCII (below 80h).
std::size_t AsciiPrefix(std::string_view text);

}  // namespace topic_tool
