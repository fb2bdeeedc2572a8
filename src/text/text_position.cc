// Line ends found sixteen bytes at a time: a deck or a topic file is
// megabytes, and its lines are only counted when a message names a place.
#include "text/text_position.h"

#include <algorithm>

#include "text/byte_scan.h"

namespace text {
namespace {

// The old start is saved before it is overwritten, because LineOfNextByte needs it when an LF
// turns out to belong to the CR just scanned.
void NewLine(LineScan& scan, std::int64_t next) {
  ++scan.line;
  scan.previousLineStart = scan.lineStart;
  scan.lineStart = next;
  if (scan.lineStarts != nullptr)
    scan.lineStarts->push_back(static_cast<std::size_t>(next));
}

// The LF after a CR: the CR has counted the line end, and the next line
// begins after the pair.
void PairedLf(LineScan& scan, std::int64_t next) {
  // The line number and previousLineStart stay as the CR left them. The entry replaced is the one
  // NewLine added for that CR, so the list must stay the same from block to block.
  scan.lineStart = next;
  if (scan.lineStarts != nullptr)
    scan.lineStarts->back() = static_cast<std::size_t>(next);
}

}  // namespace

void ScanLines(LineScan& scan, std::string_view bytes) {
  // An empty block must leave afterCr alone, and back() below needs at least one byte.
  if (bytes.empty()) return;
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  const char* at = begin;
  // scan.offset keeps its value from before this block until the end, so adding it turns a place
  // in the block into an offset in the whole text.
  auto after = [&](const char* byte) {
    return scan.offset + (byte - begin) + 1;
  };
  if (scan.afterCr && *at == '\n') PairedLf(scan, after(at++));
  while ((at = FindAnyOf(at, end, '\r', '\n', '\n')) != end) {
    if (*at == '\r') {
      NewLine(scan, after(at));
      ++scan.crLineEnds;
      if (at + 1 < end && at[1] == '\n') PairedLf(scan, after(++at));
    } else {
      // Read before NewLine raises the number, so it is the line this LF ends.
      if (scan.loneLfs++ == 0) scan.firstLoneLfLine = scan.line;
      NewLine(scan, after(at));
    }
    ++at;
  }
  scan.afterCr = bytes.back() == '\r';
  scan.offset += static_cast<std::int64_t>(bytes.size());
}

LineOfByte LineOfNextByte(const LineScan& scan, bool nextIsLf) {
  if (scan.afterCr && nextIsLf)
    return {.line = scan.line - 1, .start = scan.previousLineStart};
  return {.line = scan.line, .start = scan.lineStart};
}

std::vector<std::size_t> LineStarts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  LineScan scan{.lineStarts = &starts};
  ScanLines(scan, text);
  return starts;
}

std::int64_t FirstColumnByte(std::int64_t lineStart, std::int64_t offset,
                             TextEncoding encoding) {
  auto mark = static_cast<std::int64_t>(kUtf8ByteOrderMark.size());
  // An offset inside the mark becomes the start itself, so the distance from start to offset never
  // goes negative and the column is 1.
  if (encoding == TextEncoding::Utf8 && lineStart == 0)
    return std::min(offset, mark);
  return lineStart;
}

std::size_t CharacterCount(std::string_view bytes, TextEncoding encoding) {
  if (encoding == TextEncoding::CodePage437) return bytes.size();
  // A byte that is no continuation byte counts one, so "é" (C3h A9h) is one character, and so is a
  // stray FFh.
  return static_cast<std::size_t>(std::count_if(
      bytes.begin(), bytes.end(),
      [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
}

TextPosition PositionAt(std::string_view text,
                        const std::vector<std::size_t>& lineStarts,
                        std::size_t offset, TextEncoding encoding) {
  auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
  auto line = static_cast<std::size_t>(after - lineStarts.begin());
  std::size_t start = lineStarts[line - 1];
  return {.line = static_cast<int>(line),
          .column = 1 + static_cast<int>(CharacterCount(
                            text.substr(start, offset - start), encoding))};
}

TextPosition PositionInDataFile(std::string_view file, std::size_t offset) {
  TextEncoding encoding = file.starts_with(kUtf8ByteOrderMark)
                              ? TextEncoding::Utf8
                              : TextEncoding::CodePage437;
  // Only the bytes before the offset are scanned; the byte at the offset is then looked at for an
  // LF, unless the offset is the end of the file.
  LineScan scan;
  ScanLines(scan, file.substr(0, offset));
  LineOfByte line =
      LineOfNextByte(scan, offset < file.size() && file[offset] == '\n');
  auto start = static_cast<std::size_t>(
      FirstColumnByte(line.start, static_cast<std::int64_t>(offset), encoding));
  std::size_t characters =
      CharacterCount(file.substr(start, offset - start), encoding);
  return {.line = line.line, .column = 1 + static_cast<int>(characters)};
}

}  // namespace text
