// Counting a data file's lines on demand.
#include "topics/file_position.h"

namespace topics {

// Advances the caller's cursor to the offset, then counts the characters between that line's start
// and the offset to get the column.
std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor,
                                              std::string_view bytes,
                                              std::int64_t offset,
                                              text::TextEncoding encoding) {
  // An offset equal to the size is accepted: it stands just past the last byte.
  if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size())
    return std::nullopt;
  if (offset < cursor.offset) cursor = LineCursor{};
  text::ScanLines(
      cursor, bytes.substr(static_cast<std::size_t>(cursor.offset),
                           static_cast<std::size_t>(offset - cursor.offset)));
  // A scan that stops right after a CR has not seen the next byte, so an LF there is looked up
  // here.
  bool nextIsLf = cursor.afterCr &&
                  static_cast<std::size_t>(offset) < bytes.size() &&
                  bytes[static_cast<std::size_t>(offset)] == '\n';
  text::LineOfByte line = text::LineOfNextByte(cursor, nextIsLf);
  std::int64_t start = text::FirstColumnByte(line.start, offset, encoding);
  std::size_t characters = text::CharacterCount(
      bytes.substr(static_cast<std::size_t>(start),
                   static_cast<std::size_t>(offset - start)),
      encoding);
  return TextPosition{.line = line.line,
                      .column = 1 + static_cast<int>(characters)};
}

}  // namespace topics
