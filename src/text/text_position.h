// Where a byte of a file stands, as an editor counts it: the one rule for
// every line and column that the program and the topic tool name.
//
// An LF ends a line, a CR LF pair is one line end, and a CR alone ends a
// line too (the field reader's own line end). The LF of a CR LF pair stands
// on the line that its CR ends. Lines and columns count from 1, and a column
// counts characters: every byte of a code page 437 text, and in UTF-8 every
// byte but a continuation byte (10xxxxxx), so that a well-formed character
// is one column whatever its bytes or its width. A UTF-8 data file's
// byte-order mark takes no column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"

namespace text {

struct TextPosition {
  int line = 1;
  int column = 1;
};

// How far a scan of a text's lines has got, fed one block after another.
struct LineScan {
  std::int64_t offset = 0;     // bytes scanned
  std::int64_t lineStart = 0;  // where the line at `offset` begins
  std::int64_t previousLineStart = 0;
  int line = 1;
  bool afterCr = false;  // the last byte scanned is a CR
  // The line ends scanned, for what a failure can say about them.
  int loneLfs = 0;          // LFs without a CR before them
  int firstLoneLfLine = 0;  // the line that the first of them ends
  int crLineEnds = 0;       // CR LF pairs and lone CRs
  // When set, the offsets at which the lines after the first start are
  // added to it (the first line's, 0, is the caller's).
  std::vector<std::size_t>* lineStarts = nullptr;
};

// Scans the next `bytes` of the text.
void ScanLines(LineScan& scan, std::string_view bytes);

// The line of the byte at scan.offset and where that line starts, given
// whether that byte is an LF.
struct LineOfByte {
  int line = 1;
  std::int64_t start = 0;
};
LineOfByte LineOfNextByte(const LineScan& scan, bool nextIsLf);

// The offsets at which the lines of `text` start: 0, then after every line
// end.
std::vector<std::size_t> LineStarts(std::string_view text);

// Where the columns of a data file's line that starts at `lineStart` begin
// to count, for a place at `offset`: after the mark on the first line of a
// UTF-8 file (a data file in UTF-8 starts with it).
std::int64_t FirstColumnByte(std::int64_t lineStart, std::int64_t offset,
                             TextEncoding encoding);

// The characters of `bytes` as a column counts them.
std::size_t CharacterCount(std::string_view bytes, TextEncoding encoding);

// The position of byte `offset` (at most text.size()) of `text`, whose
// lines start at `lineStarts` (LineStarts(text)). The text has no mark.
TextPosition PositionAt(std::string_view text,
                        const std::vector<std::size_t>& lineStarts,
                        std::size_t offset, TextEncoding encoding);

// The position of byte `offset` (at most file.size()) of a whole data file,
// UTF-8 when it starts with the byte-order mark and code page 437 otherwise.
TextPosition PositionInDataFile(std::string_view file, std::size_t offset);

}  // namespace text
