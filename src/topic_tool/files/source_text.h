// A deck's source file as UTF-8, and the line and column of any place in it,
// counted as an editor counts them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topics/file_bytes.h"

namespace topic_tool {

// What a source's text points into: the file's bytes as read, or bytes
// made from them (UTF-16 converted) or given. Neither is copied or moved
// while the text points into it.
struct SourceBytes {
  topics::FileBytes read{};
  std::string owned{};
};

struct SourceText {
  std::string name;         // as the user named it, for messages
  std::string_view text{};  // UTF-8, without its byte-order mark
  std::string encoding{};   // "UTF-8", "UTF-8 with a byte-order mark", ...
  // Byte offsets in `text` at which lines start: 0, then after every LF,
  // every CR LF and every CR alone. Only messages need them, so the first
  // PlaceAt finds them.
  mutable std::vector<std::size_t> lineStarts{};
  SourceBytes bytes{};
};

struct SourcePlace {
  int line = 0;    // from 1
  int column = 0;  // from 1, in characters
};

// Takes `bytes` as UTF-8 with or without a byte-order mark, or converts
// UTF-16 with one. False, with the error in `diagnostics`, when the bytes
// are neither; `source.text` then holds what came before the fault.
bool DecodeSource(std::string_view bytes, SourceText& source,
                  Diagnostics& diagnostics);

// Decodes the bytes read into `source.bytes.read` as above, in place.
bool DecodeReadBytes(SourceText& source, Diagnostics& diagnostics);

// Reads the file at `path` and decodes it as above. A file that changed
// while it was read is an error.
bool ReadSource(const std::string& path, SourceText& source,
                Diagnostics& diagnostics);

// `offset` in bytes. REQUIRES: offset <= source.text.size().
SourcePlace PlaceAt(const SourceText& source, std::size_t offset);

// The same, counting only the lines up to `offset` and keeping none of
// them: for a place in a source that may have millions of lines after it.
SourcePlace PlaceCountedTo(const SourceText& source, std::size_t offset);

// A message about the place at `offset`.
void ReportAt(Diagnostics& diagnostics, const SourceText& source,
              std::size_t offset, Level level, std::string text);

// "U+00E9 'é'" for a message.
std::string CharacterName(char32_t c);

}  // namespace topic_tool
