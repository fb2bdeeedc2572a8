// The print rules of the text screen, on the cell model.
#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "text/code_page.h"

namespace console {
namespace {

// Rows count from 1 here. The blanks take the screen's current colours, and the fields left out
// fall back to their defaults, so old marks and wide halves vanish too.
void BlankRow(Screen& screen, int row) {
  const Cell blank = {
      .glyph = ' ',
      .foreground = static_cast<std::uint8_t>(screen.foreground),
      .background = static_cast<std::uint8_t>(screen.background)};
  std::fill(std::begin(screen.cells[row - 1]), std::end(screen.cells[row - 1]),
            blank);
}

void ScrollPrintArea(Screen& screen) {
  // Each pass copies a row from the one below it, top down, so no row is overwritten before it has
  // been read. Whole cells move, which keeps wide pairs and marks intact. The last pass reads row
  // 24, so row 25 stays put.
  for (int row = 1; row < kPrintRows; ++row) {
    for (int column = 0; column < kScreenWidth; ++column) {
      screen.cells[row - 1][column] = screen.cells[row][column];
    }
  }
  BlankRow(screen, kPrintRows);
}

// Moves to the next row without writing a line end to the stream.
void NextRow(Screen& screen) {
  screen.cursorColumn = 1;
  // On row 24 the cursor row stays and the contents move up instead.
  if (screen.cursorRow == kPrintRows) {
    ScrollPrintArea(screen);
  } else {
    ++screen.cursorRow;
  }
}

// Column 81 counts as the row's end, so from there the cursor goes to column 1 of the next row. At
// the end of row 24 it stays where it is: moving the cursor never scrolls.
void CursorRight(Screen& screen) {
  if (screen.cursorColumn < kScreenWidth) {
    ++screen.cursorColumn;
  } else if (screen.cursorRow < kPrintRows) {
    screen.cursorColumn = 1;
    ++screen.cursorRow;
  }
}

void CursorLeft(Screen& screen) {
  if (screen.cursorColumn > 1) {
    // From column 81 one step left is column 80.
    screen.cursorColumn =
        screen.cursorColumn == 81 ? 80 : screen.cursorColumn - 1;
  } else if (screen.cursorRow > 1) {
    screen.cursorColumn = kScreenWidth;
    --screen.cursorRow;
  }
}

// The marks are left at their default, so a new glyph doesn't inherit those of the character it
// replaces.
Cell NewCell(const Screen& screen, char32_t glyph, CellKind kind) {
  return Cell{.glyph = glyph,
              .foreground = static_cast<std::uint8_t>(screen.foreground),
              .background = static_cast<std::uint8_t>(screen.background),
              .kind = kind};
}

// Writing over one half of a wide character leaves the other half a blank
// in its colours, so a wide character's two cells always go together.
inline void Unpair(Screen& screen, int row, int column) {
  CellKind kind = CellAt(screen, row, column).kind;
  if (kind != CellKind::WideStart && kind != CellKind::WideEnd) return;
  // The neighbour is always within the row, because PutWide never starts a pair in column 80.
  Cell& half = CellAt(screen, row,
                      kind == CellKind::WideStart ? column + 1 : column - 1);
  half = Cell{.glyph = ' ',
              .foreground = half.foreground,
              .background = half.background};
}

// Stores a glyph of one column in the cells only.
void PutCell(Screen& screen, char32_t glyph,
             CellKind kind = CellKind::CodePage) {
  // The wrap waits until another glyph comes. Filling column 80 leaves the cursor at 81, so a full
  // row 24 doesn't scroll until something more is stored.
  if (screen.cursorColumn > kScreenWidth) NextRow(screen);
  // This must come before the store, since it reads the kind of the old cell.
  Unpair(screen, screen.cursorRow, screen.cursorColumn);
  CellAt(screen, screen.cursorRow, screen.cursorColumn) =
      NewCell(screen, glyph, kind);
  ++screen.cursorColumn;
}

void PutWide(Screen& screen, char32_t glyph) {
  // Column 80 keeps what it held; the character starts the next row.
  if (screen.cursorColumn >= kScreenWidth) NextRow(screen);
  int row = screen.cursorRow;
  int column = screen.cursorColumn;
  // Both cells may belong to older pairs. With pairs in columns 5-6 and 7-8, a wide character at
  // column 6 blanks column 5 in the first call and column 8 in the second.
  Unpair(screen, row, column);
  Unpair(screen, row, column + 1);
  CellAt(screen, row, column) = NewCell(screen, glyph, CellKind::WideStart);
  CellAt(screen, row, column + 1) = NewCell(screen, glyph, CellKind::WideEnd);
  // A pair starting in column 79 leaves the cursor at 81, the same deferred wrap as in PutCell.
  screen.cursorColumn += 2;
}

// A zero slot is free. When both slots are taken, the mark is dropped without notice.
void AddMark(Cell& cell, char32_t mark) {
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
}

// A mark joins the character that ends just before the cursor; at the start
// of a row there is none.
void JoinMark(Screen& screen, char32_t mark) {
  int row = screen.cursorRow;
  int column = screen.cursorColumn - 1;
  if (column < 1) return;
  // Both halves get the mark, because the second half must stay a copy of the first but for its
  // kind. After a full row the cursor is at 81, so column 80 is still found.
  if (CellAt(screen, row, column).kind == CellKind::WideEnd) {
    AddMark(CellAt(screen, row, column), mark);
    --column;
  }
  AddMark(CellAt(screen, row, column), mark);
}

// The blanks go on the screen only; the stream keeps the tab byte itself.
void Tab(Screen& screen, StreamRecord& stream) {
  stream.bytes += '\t';
  // At least one blank is stored, then more until the cursor is at column 9, 17 and so on: from
  // column 9 it goes to 17. From column 73 it stops at 81, and a tab from there wraps first and
  // ends at column 9 of the next row.
  do {
    PutCell(screen, ' ');
  } while ((screen.cursorColumn - 1) % 8 != 0);
}

std::string RowsText(const Screen& screen,
                     void (*show)(const Cell&, std::string&)) {
  std::string text;
  std::string pendingRows;
  for (const auto& row : screen.cells) {
    std::string line;
    for (const Cell& cell : row) show(cell, line);
    // For a row of blanks the search returns npos, and adding 1 gives 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
      // Line ends of empty rows are held back until a later row has text, so those at the bottom
      // are never added. "A", an empty row and "B" give "A\n\nB\n".
      pendingRows += '\n';
      continue;
    }
    text += pendingRows + line + '\n';
    pendingRows.clear();
  }
  return text;
}

}  // namespace

Cell& CellAt(Screen& screen, int row, int column) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 &&
         column <= kScreenWidth);
  return screen.cells[row - 1][column - 1];
}

const Cell& CellAt(const Screen& screen, int row, int column) {
  assert(row >= 1 && row <= kScreenRows && column >= 1 &&
         column <= kScreenWidth);
  return screen.cells[row - 1][column - 1];
}

void ScreenPutGlyph(Screen& screen, std::uint8_t byte, StreamRecord& stream) {
  PutCell(screen, byte, CellKind::CodePage);
  stream.bytes += static_cast<char>(byte);
}

void ScreenPutCharacter(Screen& screen, const text::TextCharacter& c,
                        StreamRecord& stream) {
  // The stream is written before the cells are chosen, so a mark that finds no cell or no free
  // slot is still recorded.
  text::AppendStreamBytes(stream.bytes, c);
  if (!c.unicode) {
    PutCell(screen, c.code);
  } else if (c.columns == 0) {
    JoinMark(screen, c.code);
  } else if (c.columns == 2) {
    PutWide(screen, c.code);
  } else {
    PutCell(screen, c.code, CellKind::Unicode);
  }
}

void ScreenEndLine(Screen& screen, StreamRecord& stream) {
  // From column 81 this moves down just one row, so ending a line that is exactly full leaves no
  // empty row behind it.
  NextRow(screen);
  stream.bytes += "\r\n";
}

void ScreenWriteByte(Screen& screen, std::uint8_t byte, StreamRecord& stream) {
  switch (byte) {
    case 7:
      return;
    case 9:
      Tab(screen, stream);
      return;
    case 10:
    // Either byte ends a line by itself, so a CR LF pair in the text ends two.
    case 13:
      ScreenEndLine(screen, stream);
      return;
    case 11:
      screen.cursorRow = 1;
      screen.cursorColumn = 1;
      return;
    case 12:
      ScreenClear(screen);
      return;
    case 28:
      CursorRight(screen);
      return;
    case 29:
      CursorLeft(screen);
      return;
    case 30:
      // Vertical moves keep the column, even 81. Like the other cursor moves and the clear, they
      // add nothing to the stream.
      if (screen.cursorRow > 1) --screen.cursorRow;
      return;
    case 31:
      if (screen.cursorRow < kPrintRows) ++screen.cursorRow;
      return;
    default:
      ScreenPutGlyph(screen, byte, stream);
  }
}

void ScreenClear(Screen& screen) {
  // Every question screen starts with a clear: one row is filled, and the
  // others are copies of it.
  BlankRow(screen, 1);
  for (auto& row : screen.cells) std::ranges::copy(screen.cells[0], row);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

void ScreenTabTo(Screen& screen, int column, StreamRecord& stream) {
  // Columns below 1 become 1, and those past 80 wrap round: 81 gives 1 and 100 gives 20.
  int target = ((column < 1 ? 1 : column) - 1) % kScreenWidth + 1;
  // A target left of the cursor is reached on the next row; a cursor already on the target stays.
  if (screen.cursorColumn > target) ScreenEndLine(screen, stream);
  while (screen.cursorColumn < target) ScreenPutGlyph(screen, ' ', stream);
}

void ScreenPrint(Screen& screen, std::string_view text, StreamRecord& stream,
                 text::TextEncoding encoding) {
  // At column 71 this is 10, so a text of 10 columns stays and one of 11 moves down. At column 81
  // it is 0.
  int columnsLeft = kScreenWidth - (screen.cursorColumn - 1);
  if (text::TextColumns(text, encoding) > columnsLeft &&
      screen.cursorColumn != 1) {
    ScreenEndLine(screen, stream);
  }
  if (encoding == text::TextEncoding::CodePage437) {
    for (char c : text) {
      ScreenWriteByte(screen, static_cast<std::uint8_t>(c), stream);
    }
    return;
  }
  for (std::size_t at = 0; at < text.size();) {
    text::TextCharacter c = text::DecodeCharacter(text, at, encoding);
    at += c.size;
    // Characters that are not Unicode go through ScreenWriteByte, so control bytes act here as
    // well.
    if (c.unicode) {
      ScreenPutCharacter(screen, c, stream);
    } else {
      ScreenWriteByte(screen, static_cast<std::uint8_t>(c.code), stream);
    }
  }
}

void ScreenPrintLine(Screen& screen, std::string_view text,
                     StreamRecord& stream, text::TextEncoding encoding) {
  ScreenPrint(screen, text, stream, encoding);
  ScreenEndLine(screen, stream);
}

std::string ScreenText(const Screen& screen) {
  return RowsText(screen, [](const Cell& cell, std::string& line) {
    bool plain =
        cell.kind == CellKind::CodePage && cell.glyph >= 32 && cell.glyph < 127;
    line += plain ? static_cast<char>(cell.glyph) : '?';
  });
}

std::string ScreenGlyphText(const Screen& screen) {
  return RowsText(screen, [](const Cell& cell, std::string& line) {
    // The first half has already written the glyph and its marks, so the second adds nothing.
    if (cell.kind == CellKind::WideEnd) return;
    text::AppendUtf8(line,
                     cell.kind == CellKind::CodePage
                         ? text::GlyphOf(static_cast<std::uint8_t>(cell.glyph))
                         : cell.glyph);
    for (char32_t mark : cell.marks) {
      if (mark != 0) text::AppendUtf8(line, mark);
    }
  });
}

std::string ColourText(const Screen& screen) {
  return RowsText(screen, [](const Cell& cell, std::string& line) {
    bool blank = cell.kind == CellKind::CodePage &&
                 (cell.glyph == ' ' || cell.glyph == 0);
    // Colours 10 to 31 go on as letters: 10 shows as A, 12 as C and 31 as V. The mask keeps the
    // index within the 32 characters.
    line +=
        blank ? ' ' : "0123456789ABCDEFGHIJKLMNOPQRSTUV"[cell.foreground & 31];
  });
}

}  // namespace console
