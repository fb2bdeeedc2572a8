// Lines and columns of a data file as an editor counts them, worked out from
// byte offsets only when someone asks: the field reader counts no lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace topics {

// An LF ends a line, a CR LF pair is one line end, and a CR alone ends a
// line too (as the field reader takes it); the first line is 1. Columns
// count bytes from 1: in code page 437 one byte is one character.
struct TextPosition {
  int line = 1;
  int column = 1;
};

// How far a scan of a file's lines has got, so that look-ups in ascending
// order read each byte once.
struct LineCursor {
  std::int64_t offset = 0;     // bytes scanned
  std::int64_t lineStart = 0;  // where the line at `offset` begins
  std::int64_t previousLineStart = 0;
  int line = 1;
  bool afterCr = false;  // the last byte scanned is a CR
  // The line ends scanned, for what a failure can say about them.
  int loneLfs = 0;          // LFs without a CR before them
  int firstLoneLfLine = 0;  // the line that the first of them ends
  int crLineEnds = 0;       // CR LF pairs and lone CRs
};

// The position of the byte at `offset` of a file's `bytes`, scanning on
// from `cursor` (from the first byte again when `offset` lies before it).
// The LF of a CR LF pair stands on the CR's line. None when `offset` lies
// past the bytes.
std::optional<TextPosition> AdvanceLineCursor(LineCursor& cursor,
                                              std::string_view bytes,
                                              std::int64_t offset);

}  // namespace topics
