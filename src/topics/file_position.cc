// Counting a data file's lines on demand.
#include "topics/file_position.h"

#include <algorithm>

#include "topics/file_access.h"

namespace topics {
namespace {

constexpr int kChunkSize = 16 * 1024;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;

void NewLine(LineCursor& cursor, std::int64_t next) {
  ++cursor.line;
  cursor.previousLineStart = cursor.lineStart;
  cursor.lineStart = next;
}

void Scan(LineCursor& cursor, const unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) {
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

std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor, int fd,
                                              std::int64_t offset) {
  if (fd < 0 || offset < 0) return std::nullopt;
  if (offset < cursor.offset) cursor = LineCursor{};
  unsigned char chunk[kChunkSize];
  while (cursor.offset < offset) {
    int want = static_cast<int>(
        std::min<std::int64_t>(kChunkSize, offset - cursor.offset));
    int got = ReadFileAt(fd, cursor.offset, chunk, want);
    if (got <= 0) return std::nullopt;
    Scan(cursor, chunk, got);
  }
  if (cursor.afterCr) {
    // The line end of a CR LF pair is its LF, which still stands on the
    // line that the CR ends.
    unsigned char next = 0;
    if (ReadFileAt(fd, offset, &next, 1) == 1 && next == kLf) {
      return TextPosition{
          .line = cursor.line - 1,
          .column = static_cast<int>(offset - cursor.previousLineStart) + 1};
    }
  }
  return TextPosition{
      .line = cursor.line,
      .column = static_cast<int>(offset - cursor.lineStart) + 1};
}

}  // namespace topics
