// Code page 437 texts as UTF-8 at the speed of a copy: runs of printable
// ASCII (which stand for themselves) copied sixteen bytes at a time, every
// other byte through a table of its UTF-8 bytes made from the code page's
// one table. The same bytes as text::Utf8OfCodePage, for megabytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// The most bytes a code page 437 byte takes in UTF-8.
inline constexpr std::size_t kMostUtf8BytesOfCodePageByte = 3;

// Writes the UTF-8 of the code page 437 `bytes` to `to` and returns how
// many bytes it wrote; sets `control` when `bytes` holds a byte below 20h
// (TAB and the line ends among them), for a caller that quotes a text that
// has one. REQUIRES: `to` has room for
// kMostUtf8BytesOfCodePageByte * bytes.size() bytes.
std::size_t WriteUtf8OfCodePage(std::string_view bytes, char* to,
                                bool& control);

}  // namespace text
