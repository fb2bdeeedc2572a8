// The 80 by 25 text screen as a model: cells, cursor, colours and the print
// rules (deferred wrap, fit rule, scrolling, control bytes). No OS here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kPrintRows = 24;  // row 25 never scrolls or prints

// The colours the program prints in, always on background 0.
inline constexpr int kLightGrey = 7;    // all ordinary text
inline constexpr int kLightGreen = 10;  // letters to press, a right answer
inline constexpr int kLightRed = 12;    // a wrong answer

struct Cell {
  std::uint8_t glyph = ' ';  // a code page 437 byte
  std::uint8_t foreground = kLightGrey;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kScreenRows][kScreenWidth];  // [row - 1][column - 1]
  int cursorRow = 1;                      // 1..24
  int cursorColumn = 1;                   // 1..81; 81 is past the row's end
  int foreground = kLightGrey;            // 0..31
  int background = 0;                     // 0..15
};

// What the stream form writes for the printing done on a screen, where
// there are no cells: each byte stored in a cell, a tab byte as itself, and
// CR LF for each line end that printing asked for (the deferred wrap to the
// next row writes none). The model appends; a backend takes the bytes.
struct StreamRecord {
  std::string bytes;
};

Cell& CellAt(Screen& screen, int row, int column);
const Cell& CellAt(const Screen& screen, int row, int column);

// The model's operations, named apart from the console's own (console.h),
// which carry them out on the installed console.

// Writes one byte, acting on the control bytes 9, 10, 11, 12, 13 and 28-31.
// Byte 7 leaves the screen as it is: its beep is the console's business.
void ScreenWriteByte(Screen& screen, std::uint8_t byte, StreamRecord& stream);
// Stores a byte as a glyph whatever its value, with the deferred wrap.
void ScreenPutGlyph(Screen& screen, std::uint8_t byte, StreamRecord& stream);
// Ends the line: column 1 of the next row, scrolling rows 1 to 24 at row 24.
void ScreenEndLine(Screen& screen, StreamRecord& stream);

void ScreenClear(Screen& screen);
void ScreenTabTo(Screen& screen, int column, StreamRecord& stream);
// Prints with the fit rule: a text longer than the rest of the row starts on
// the next row unless the cursor is in column 1.
void ScreenPrint(Screen& screen, std::string_view text, StreamRecord& stream);
void ScreenPrintLine(Screen& screen, std::string_view text,
                     StreamRecord& stream);

// The 25 rows as text, trailing blanks and trailing empty rows removed.
// Bytes outside 32..126 show as '?'.
std::string ScreenText(const Screen& screen);
// The foreground of every non-blank cell as a hex digit (blank cells as ' '),
// trimmed the same way: a second layer for checking colours.
std::string ColourText(const Screen& screen);

}  // namespace console
