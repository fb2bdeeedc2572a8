// The print rules of the text screen, on the cell model.
#include "console/screen.h"

#include <cassert>

namespace console {
namespace {

void BlankRow(Screen& screen, int row) {
  for (Cell& cell : screen.cells[row - 1]) {
    cell = Cell{.glyph = ' ',
                .foreground = static_cast<std::uint8_t>(screen.foreground),
                .background = static_cast<std::uint8_t>(screen.background)};
  }
}

void ScrollPrintArea(Screen& screen) {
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
  if (screen.cursorRow == kPrintRows) {
    ScrollPrintArea(screen);
  } else {
    ++screen.cursorRow;
  }
}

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

// Stores a glyph in the cells only.
void PutCell(Screen& screen, std::uint8_t byte) {
  if (screen.cursorColumn > kScreenWidth) NextRow(screen);
  CellAt(screen, screen.cursorRow, screen.cursorColumn) =
      Cell{.glyph = byte,
           .foreground = static_cast<std::uint8_t>(screen.foreground),
           .background = static_cast<std::uint8_t>(screen.background)};
  ++screen.cursorColumn;
}

// The blanks go on the screen only; the stream keeps the tab byte itself.
void Tab(Screen& screen, StreamRecord& stream) {
  stream.bytes += '\t';
  do {
    PutCell(screen, ' ');
  } while ((screen.cursorColumn - 1) % 8 != 0);
}

std::string RowsText(const Screen& screen, char (*show)(const Cell&)) {
  std::string text;
  std::string pendingRows;
  for (const auto& row : screen.cells) {
    std::string line;
    for (const Cell& cell : row) line += show(cell);
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) {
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
  PutCell(screen, byte);
  stream.bytes += static_cast<char>(byte);
}

void ScreenEndLine(Screen& screen, StreamRecord& stream) {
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
  for (int row = 1; row <= kScreenRows; ++row) BlankRow(screen, row);
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
}

void ScreenTabTo(Screen& screen, int column, StreamRecord& stream) {
  int target = ((column < 1 ? 1 : column) - 1) % kScreenWidth + 1;
  if (screen.cursorColumn > target) ScreenEndLine(screen, stream);
  while (screen.cursorColumn < target) ScreenPutGlyph(screen, ' ', stream);
}

void ScreenPrint(Screen& screen, std::string_view text, StreamRecord& stream) {
  int columnsLeft = kScreenWidth - (screen.cursorColumn - 1);
  if (static_cast<long>(text.size()) > columnsLeft &&
      screen.cursorColumn != 1) {
    ScreenEndLine(screen, stream);
  }
  for (char c : text) {
    ScreenWriteByte(screen, static_cast<std::uint8_t>(c), stream);
  }
}

void ScreenPrintLine(Screen& screen, std::string_view text,
                     StreamRecord& stream) {
  ScreenPrint(screen, text, stream);
  ScreenEndLine(screen, stream);
}

std::string ScreenText(const Screen& screen) {
  return RowsText(screen, [](const Cell& cell) {
    return cell.glyph >= 32 && cell.glyph < 127 ? static_cast<char>(cell.glyph)
                                                : '?';
  });
}

std::string ColourText(const Screen& screen) {
  return RowsText(screen, [](const Cell& cell) {
    if (cell.glyph == ' ' || cell.glyph == 0) return ' ';
    return "0123456789ABCDEFGHIJKLMNOPQRSTUV"[cell.foreground & 31];
  });
}

}  // namespace console
