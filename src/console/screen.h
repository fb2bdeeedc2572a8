// The 80 by 25 text screen as a model: cells, cursor, colours and the print
// rules (deferred wrap, fit rule, scrolling, control bytes). No OS here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_encoding.h"

namespace console {

inline constexpr int kScreenWidth = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kPrintRows = 24;  // row 25 never scrolls or prints

// The colours the program prints in, always on background 0.
inline constexpr int kLightGrey = 7;    // all ordinary text
inline constexpr int kLightGreen = 10;  // letters to press, a right answer
inline constexpr int kLightRed = 12;    // a wrong answer

// What the glyph of a cell is.
enum class CellKind : std::uint8_t {
  CodePage,   // a code page 437 byte
  Unicode,    // a Unicode character one column wide
  WideStart,  // a Unicode character two columns wide: this cell and the next
  WideEnd,    // the second half of the wide character in the cell before,
              // a copy of that cell but for its kind
};

// The combining marks a cell keeps; further ones are not shown (the stream
// form still writes them).
inline constexpr int kCellMarks = 2;

// Small and flat: a backend compares every cell each time it shows them.
struct Cell {
  char32_t glyph = ' ';
  std::uint8_t foreground = kLightGrey;
  std::uint8_t background = 0;
  CellKind kind = CellKind::CodePage;
  char32_t marks[kCellMarks] = {};  // drawn over the glyph; 0 for none
  bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 16);

struct Screen {
  Cell cells[kScreenRows][kScreenWidth];  // [row - 1][column - 1]
  int cursorRow = 1;                      // 1..24
  int cursorColumn = 1;                   // 1..81; 81 is past the row's end
  int foreground = kLightGrey;            // 0..31
  int background = 0;                     // 0..15
};

// What the stream form writes for the printing done on a screen, where
// there are no cells: each character stored in a cell (a code page 437 byte
// as itself, a Unicode character in UTF-8, a combining mark too), a tab byte
// as itself, and CR LF for each line end that printing asked for (the
// deferred wrap to the next row writes none, and neither does the wrap of a
// wide character that would start in column 80). The model appends; a
// backend takes the bytes.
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
// Stores a character: a byte as ScreenPutGlyph does; a Unicode character in
// one cell, or in two when it is wide (from the next row when it would start
// in column 80); a combining mark in the cell before the cursor, or nowhere
// in column 1.
void ScreenPutCharacter(Screen& screen, const text::TextCharacter& c,
                        StreamRecord& stream);
// Ends the line: column 1 of the next row, scrolling rows 1 to 24 at row 24.
void ScreenEndLine(Screen& screen, StreamRecord& stream);

void ScreenClear(Screen& screen);
void ScreenTabTo(Screen& screen, int column, StreamRecord& stream);
// Prints with the fit rule: a text longer (in columns) than the rest of the
// row starts on the next row unless the cursor is in column 1. The bytes
// below 128 of a UTF-8 text act as they do in code page 437.
void ScreenPrint(Screen& screen, std::string_view text, StreamRecord& stream,
                 text::TextEncoding encoding = text::TextEncoding::CodePage437);
void ScreenPrintLine(
    Screen& screen, std::string_view text, StreamRecord& stream,
    text::TextEncoding encoding = text::TextEncoding::CodePage437);

// The 25 rows as text, trailing blanks and trailing empty rows removed.
// Bytes outside 32..126, and every cell of a Unicode character, show as '?'.
std::string ScreenText(const Screen& screen);
// The same rows in UTF-8 as a UTF-8 terminal shows them: code page bytes as
// their glyphs, Unicode characters with their marks, a wide one once.
std::string ScreenGlyphText(const Screen& screen);
// The foreground of every non-blank cell as a hex digit (blank cells as ' '),
// trimmed the same way: a second layer for checking colours.
std::string ColourText(const Screen& screen);

}  // namespace console
