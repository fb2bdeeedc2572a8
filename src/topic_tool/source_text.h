// A deck's source file decoded to Unicode characters, and the line and
// column of any place in it, counted as an editor counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/diagnostics.h"

namespace topic_tool {

struct SourceText {
  std::string name;        // as the user named it, for messages
  std::u32string text{};   // without its byte-order mark
  std::string encoding{};  // "UTF-8", "UTF-8 with a byte-order mark", ...
  // Offsets in `text` at which lines start: 0, then after every LF, every
  // CR LF and every CR alone.
  std::vector<std::size_t> lineStarts{};
};

struct SourcePlace {
  int line = 0;    // from 1
  int column = 0;  // from 1, in characters
};

// Decodes `bytes`: UTF-8 with or without a byte-order mark, or UTF-16 with
// one. False, with the error in `diagnostics`, when the bytes are neither.
bool DecodeSource(std::string_view bytes, SourceText& source,
                  Diagnostics& diagnostics);

// Reads the file at `path` and decodes it as above.
bool ReadSource(const std::string& path, SourceText& source,
                Diagnostics& diagnostics);

// REQUIRES: offset <= source.text.size().
SourcePlace PlaceAt(const SourceText& source, std::size_t offset);

// A message about the place at `offset`.
void ReportAt(Diagnostics& diagnostics, const SourceText& source,
              std::size_t offset, Level level, std::string text);

// "U+00E9 'é'" for a message.
std::string CharacterName(char32_t c);

}  // namespace topic_tool
