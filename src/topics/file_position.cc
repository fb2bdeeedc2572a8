// Counting a data file's lines on demand.
#include "topics/file_position.h"

namespace topics {
namespace {

constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;

void NewLine(LineCursor& cursor, std::int64_t next) {
  ++cursor.line;
  cursor.previousLineStart = cursor.lineStart;
  cursor.lineStart = next;
}

void Scan(LineCursor& cursor, const unsigned char* bytes, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t next = cursor.offset + i + 1;
    if (bytes[i] == kCr) {
      NewLine(cursor, next);
      ++cursor.crLineEnds;
    } else if (bytes[i] == kLf && cursor.afterCr) {
      // The CR before it has counted the line end; the next line begins
      // after the pair.
      cursor.lineStart = next;
    } else if (bytes[i] == kLf) {
      if (cursor.loneLfs++ == 0) cursor.firstLoneLfLine = cursor.line;
      NewLine(cursor, next);
    }
    cursor.afterCr = bytes[i] == kCr;
  }
  cursor.offset += count;
}

}  // namespace

std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor,
                                              std::string_view bytes,
                                              std::int64_t offset) {
  if (offset < 0 || static_cast<std::size_t>(offset) > bytes.size())
    return std::nullopt;
  if (offset < cursor.offset) cursor = LineCursor{};
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  Scan(cursor, data + cursor.offset, offset - cursor.offset);
  if (cursor.afterCr && static_cast<std::size_t>(offset) < bytes.size() &&
      data[offset] == kLf) {
    // The line end of a CR LF pair is its LF, which still stands on the
    // line that the CR ends.
    return TextPosition{
        .line = cursor.line - 1,
        .column = static_cast<int>(offset - cursor.previousLineStart) + 1};
  }
  return TextPosition{
      .line = cursor.line,
      .column = static_cast<int>(offset - cursor.lineStart) + 1};
}

}  // namespace topics
