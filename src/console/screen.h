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

struct Cell {
  std::uint8_t glyph = ' ';  // a code page 437 byte
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[kScreenRows][kScreenWidth];  // [row - 1][column - 1]
  int cursorRow = 1;                      // 1..24
  int cursorColumn = 1;                   // 1..81; 81 is past the row's end
  int foreground = 7;                     // 0..31
  int background = 0;                     // 0..15
  // What the stream form writes: the bytes written and the explicit line
  // ends (CR LF) since a backend last took them.
  std::string stream;
  // Beeps (byte 7) printed since the console last took them.
  int beeps = 0;
};

Cell& CellAt(Screen& screen, int row, int column);
const Cell& CellAt(const Screen& screen, int row, int column);

// Writes one byte, acting on the control bytes 7, 9, 10, 11, 12, 13, 28-31.
void WriteByte(Screen& screen, std::uint8_t byte);
// Stores a byte as a glyph whatever its value, with the deferred wrap.
void WriteGlyph(Screen& screen, std::uint8_t byte);
// Ends the line: column 1 of the next row, scrolling rows 1 to 24 at row 24.
void EndLine(Screen& screen);

void ClearScreen(Screen& screen);
void TabTo(Screen& screen, int column);
// Prints with the fit rule: a text longer than the rest of the row starts on
// the next row unless the cursor is in column 1.
void PrintText(Screen& screen, std::string_view text);
void PrintLine(Screen& screen, std::string_view text);

// The 25 rows as text, trailing blanks and trailing empty rows removed.
// Bytes outside 32..126 show as '?'.
std::string ScreenText(const Screen& screen);
// The foreground of every non-blank cell as a hex digit (blank cells as ' '),
// trimmed the same way: a second layer for checking colours.
std::string ColourText(const Screen& screen);

}  // namespace console
