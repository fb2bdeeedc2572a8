// The one rule of a place in a file, in memory and fed in blocks of every
// size, so that a CR LF pair split between two reads is still one line end.
#include "text/text_position.h"

#include <string>

#include <gtest/gtest.h>

namespace text {
namespace {

// One place in a file: `offset` counts bytes from 0 and may equal the file's size, while `line`
// and `column` count from 1. The table below feeds three tests, so a new row has to hold for each
// of them.
struct Case {
  const char* what;
  std::string file;
  std::size_t offset;
  int line;
  int column;
};

const Case kCases[] = {
    {"the first byte", "ab\ncd", 0, 1, 1},
    {"after an LF", "ab\ncd", 4, 2, 2},
    {"an LF stands at the end of its line", "ab\ncd", 2, 1, 3},
    {"after a CR LF", "ab\r\ncd", 5, 2, 2},
    {"the LF of a CR LF stands on the CR's line", "ab\r\ncd", 3, 1, 4},
    {"the CR of a CR LF", "ab\r\ncd", 2, 1, 3},
    {"after a lone CR", "ab\rcd", 4, 2, 2},
    {"a lone CR ends a line at the end of the file", "ab\r", 3, 2, 1},
    {"LF CR is two line ends", "a\n\rb", 3, 3, 1},
    {"CR CR LF is two line ends", "a\r\r\nb", 4, 3, 1},
    {"mixed ends", "1\n2\r\n3\r4\n\r\n5", 11, 6, 1},
    {"mixed ends, mid-line", "1\n2\r\n3\r4x\n\r\n567", 14, 6, 3},
    {"the end of the file", "ab\r\ncd", 6, 2, 3},
    {"code page 437 counts every byte", "\x82\xE9x", 2, 1, 3},
    {"UTF-8 counts characters, not bytes or cells",
     "\xEF\xBB\xBF"
     "1\r\n\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80x",
     15, 2, 4},
    {"the byte-order mark takes no column",
     "\xEF\xBB\xBF"
     "ab",
     4, 1, 2},
    {"a place inside the mark is column 1",
     "\xEF\xBB\xBF"
     "ab",
     1, 1, 1},
    {"the mark only counts at the start",
     "a\xEF\xBB\xBF"
     "b",
     4, 1, 5},
};

TEST(TextPosition, InAWholeDataFile) {
  for (const Case& c : kCases) {
    TextPosition at = PositionInDataFile(c.file, c.offset);
    EXPECT_EQ(at.line, c.line) << c.what;
    EXPECT_EQ(at.column, c.column) << c.what;
  }
}

TEST(TextPosition, TheScanFedInBlocksOfEverySize) {
  for (const Case& c : kCases) {
    std::string_view before = std::string_view(c.file).substr(0, c.offset);
    bool nextIsLf = c.offset < c.file.size() && c.file[c.offset] == '\n';
    LineOfByte whole = LineOfNextByte(
        [&] {
          LineScan scan;
          ScanLines(scan, before);
          return scan;
        }(),
        nextIsLf);
    // Blocks of 3 cut the "ab\r\nc" before offset 5 into "ab\r" and "\nc", the split a scan must
    // carry over. At offset 0 the loop does not run, and only the whole scan is checked.
    for (std::size_t block = 1; block <= before.size(); ++block) {
      LineScan scan;
      for (std::size_t at = 0; at < before.size(); at += block)
        ScanLines(scan, before.substr(at, block));
      LineOfByte line = LineOfNextByte(scan, nextIsLf);
      EXPECT_EQ(line.line, whole.line) << c.what << ", blocks of " << block;
      EXPECT_EQ(line.start, whole.start) << c.what << ", blocks of " << block;
    }
    EXPECT_EQ(whole.line, c.line) << c.what;
  }
}

TEST(TextPosition, LineStartsGiveTheSamePlaces) {
  for (const Case& c : kCases) {
    if (c.file.starts_with(kUtf8ByteOrderMark)) continue;  // a deck's text
    std::vector<std::size_t> starts = LineStarts(c.file);
    // With code page 437 each byte is one column, which fits the rows left after those with a mark
    // are skipped.
    TextPosition at =
        PositionAt(c.file, starts, c.offset, TextEncoding::CodePage437);
    EXPECT_EQ(at.line, c.line) << c.what;
    EXPECT_EQ(at.column, c.column) << c.what;
  }
  // A deck's text is UTF-8 without its mark.
  std::string deck = "x\r\n\xC3\xA9\xE4\xB8\xAD|";
  EXPECT_EQ(PositionAt(deck, LineStarts(deck), 8, TextEncoding::Utf8).column,
            3);
}

TEST(TextPosition, CountsTheLineEndsForTheFailures) {
  LineScan scan;
  ScanLines(scan, "a\r\nb\nc\r");
  ScanLines(scan, "\nd\re\n");
  EXPECT_EQ(scan.crLineEnds, 3);
  EXPECT_EQ(scan.loneLfs, 2);
  EXPECT_EQ(scan.firstLoneLfLine, 2);
  EXPECT_EQ(scan.line, 6);
}

}  // namespace
}  // namespace text
