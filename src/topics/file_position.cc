// Counting a data file's lines on demand.
#include "topics/file_position.h"

#include <algorithm>
#include <string_view>

#include "topics/file_access.h"

namespace topics {
namespace {

constexpr int kChunkSize = 16 * 1024;

// The characters of bytes [from, to) of the file, as far as they can be
// read.
std::size_t CharactersBetween(int fd, std::int64_t from, std::int64_t to,
                              text::TextEncoding encoding) {
  if (encoding == text::TextEncoding::CodePage437)
    return static_cast<std::size_t>(to - from);
  std::size_t characters = 0;
  unsigned char chunk[4096];
  while (from < to) {
    int want =
        static_cast<int>(std::min<std::int64_t>(sizeof chunk, to - from));
    int got = ReadFileAt(fd, from, chunk, want);
    if (got <= 0) break;
    characters += text::CharacterCount(
        std::string_view(reinterpret_cast<const char*>(chunk),
                         static_cast<std::size_t>(got)),
        encoding);
    from += got;
  }
  return characters;
}

}  // namespace

std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor, int fd,
                                              std::int64_t offset,
                                              text::TextEncoding encoding) {
  if (fd < 0 || offset < 0) return std::nullopt;
  if (offset < cursor.offset) cursor = LineCursor{};
  unsigned char chunk[kChunkSize];
  while (cursor.offset < offset) {
    int want = static_cast<int>(
        std::min<std::int64_t>(kChunkSize, offset - cursor.offset));
    int got = ReadFileAt(fd, cursor.offset, chunk, want);
    if (got <= 0) return std::nullopt;
    text::ScanLines(cursor,
                    std::string_view(reinterpret_cast<const char*>(chunk),
                                     static_cast<std::size_t>(got)));
  }
  unsigned char next = 0;
  bool nextIsLf =
      cursor.afterCr && ReadFileAt(fd, offset, &next, 1) == 1 && next == '\n';
  text::LineOfByte line = text::LineOfNextByte(cursor, nextIsLf);
  std::int64_t start = text::FirstColumnByte(line.start, offset, encoding);
  std::size_t characters = CharactersBetween(fd, start, offset, encoding);
  return TextPosition{.line = line.line,
                      .column = 1 + static_cast<int>(characters)};
}

}  // namespace topics
