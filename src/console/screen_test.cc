// The print rules of the cell model.
#include "console/screen.h"

#include <string>

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace console {
namespace {

// Checks the print rules by placing a cursor, sending text, tabs or single bytes, and reading back
// the cursor, the cells and the bytes recorded for the stream. The table tests take a new Screen
// from At for each case, so no cell or cursor carries over to the next. Row reads one row of
// one-byte glyphs, while the UTF-8 table compares the whole screen through ScreenGlyphText. Tests
// that check stream bytes make their own StreamRecord, because the shared one gathers what the
// other tests write.
std::string Row(const Screen& s, int row) {
  std::string text;
  for (int column = 1; column <= kScreenWidth; ++column) {
    text += static_cast<char>(CellAt(s, row, column).glyph);
  }
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
  // empty text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Where tests that look only at the cells send the stream form.
StreamRecord unused;

// Rows and columns count from 1. Column 81 stands for a full row whose wrap is still pending: the
// cursor stays on that row until something more is written.
struct Cursor {
  int row;
  int column;
};

// The cursor is set after ScreenClear because clearing moves it to row 1, column 1.
Screen At(Cursor cursor) {
  Screen s;
  ScreenClear(s);
  s.cursorRow = cursor.row;
  s.cursorColumn = cursor.column;
  return s;
}

// From column 75 six columns are left, so "012345" fits and ends at column 81, while ten
// characters move whole to row 2 and end at column 11. A text too long for any row runs on from
// column 1: 100 bytes fill row 1 and put 20 on row 2, which leaves column 21.
TEST(Screen, PrintsByTheFitRuleAndDeferredWrap) {
  struct Case {
    const char* name;
    Cursor from;
    std::string text;
    // Chooses ScreenPrintLine over ScreenPrint. A line end after 80 bytes uses up the pending
    // wrap, so the cursor comes to row 2 and not row 3.
    bool endLine;
    Cursor want;
    // 0 for the empty texts, which have no first byte to look for; the cell check is then skipped.
    int rowOfFirstByte;
    int columnOfFirstByte;
  } kCases[] = {
      {"80 bytes then a line end leave no blank row",
       {1, 1},
       std::string(80, 'x'),
       true,
       {2, 1},
       1,
       1},
      {"80 bytes stay on the row at column 81",
       {1, 1},
       std::string(80, 'x'),
       false,
       {1, 81},
       1,
       1},
      {"a text longer than the rest starts the next row",
       {1, 75},
       "0123456789",
       false,
       {2, 11},
       2,
       1},
      {"a text that just fits stays on the row",
       {1, 75},
       "012345",
       false,
       {1, 81},
       1,
       75},
      {"a long text from column 1 runs on byte by byte",
       {1, 1},
       std::string(100, 'y'),
       false,
       {2, 21},
       1,
       1},
      {"any text after a full row starts the next row",
       {3, 81},
       "A",
       false,
       {4, 2},
       4,
       1},
      {"the empty text at column 81 changes nothing",
       {3, 81},
       "",
       false,
       {3, 81},
       0,
       0},
      {"the empty text with a line end from column 81 moves one row",
       {3, 81},
       "",
       true,
       {4, 1},
       0,
       0},
  };
  for (const Case& c : kCases) {
    Screen s = At(c.from);
    if (c.endLine) {
      ScreenPrintLine(s, c.text, unused);
    } else {
      ScreenPrint(s, c.text, unused);
    }
    EXPECT_EQ(s.cursorRow, c.want.row) << c.name;
    EXPECT_EQ(s.cursorColumn, c.want.column) << c.name;
    if (c.rowOfFirstByte != 0) {
      EXPECT_EQ(CellAt(s, c.rowOfFirstByte, c.columnOfFirstByte).glyph,
                c.text[0])
          << c.name;
    }
  }
}

// "bottom" is written on row 24 and its line end scrolls rows 1 to 24 up by one: "top" is lost
// from row 1, "bottom" comes to row 23 and row 24 is blank. The Z on row 25 must not move.
TEST(Screen, LineEndOnRow24ScrollsThePrintAreaButNotRow25) {
  Screen s = At({1, 1});
  ScreenPrint(s, "top", unused);
  CellAt(s, 25, 1).glyph = 'Z';
  s.cursorRow = 24;
  s.cursorColumn = 1;
  ScreenPrintLine(s, "bottom", unused);
  EXPECT_EQ(s.cursorRow, 24);
  EXPECT_EQ(s.cursorColumn, 1);
  EXPECT_EQ(Row(s, 1), "");
  EXPECT_EQ(Row(s, 23), "bottom");
  EXPECT_EQ(Row(s, 24), "");
  EXPECT_EQ(Row(s, 25), "Z");
}

TEST(Screen, ScrolledRowTakesTheCurrentColours) {
  Screen s = At({24, 1});
  // Set after At has cleared the screen, so that the cells of row 24 get these colours from the
  // scroll and not from the clear.
  s.foreground = 10;
  s.background = 4;
  ScreenEndLine(s, unused);
  EXPECT_EQ(CellAt(s, 24, 1),
            (Cell{.glyph = ' ', .foreground = 10, .background = 4}));
}

// Targets below 1 act as column 1, and those past 80 come down by 80: 81 acts as 1 and 85 as 5.
// When the cursor is already past the resulting column, the tab goes to that column on the next
// row, as from 6 to 85, which ends at row 2, column 5.
TEST(Screen, TabToColumn) {
  struct Case {
    int fromColumn;
    int target;
    Cursor want;
    // Blanks the tab writes before the target column. They are compared only where the tab ends on
    // row 2, since only that row is filled beforehand.
    int blanks;
  } kCases[] = {
      {1, 16, {1, 16}, 15}, {20, 16, {2, 16}, 15}, {5, 0, {2, 1}, 0},
      {5, 81, {2, 1}, 0},   {1, 1, {1, 1}, 0},     {81, 16, {2, 16}, 15},
      {6, 85, {2, 5}, 4},   {3, -7, {2, 1}, 0},
  };
  for (const Case& c : kCases) {
    Screen s = At({1, c.fromColumn});
    // With row 2 full of marks, the index of its first non-blank equals the number of blanks the
    // tab wrote there.
    for (int column = 1; column <= kScreenWidth; ++column)
      CellAt(s, 2, column).glyph = '#';
    ScreenTabTo(s, c.target, unused);
    EXPECT_EQ(s.cursorRow, c.want.row) << c.fromColumn << " -> " << c.target;
    EXPECT_EQ(s.cursorColumn, c.want.column)
        << c.fromColumn << " -> " << c.target;
    // Tab blanks overwrite what the row held.
    if (c.want.row == 2) {
      EXPECT_EQ(Row(s, 2).find_first_not_of(' '),
                static_cast<std::size_t>(c.blanks))
          << c.fromColumn << " -> " << c.target;
    }
  }
}

// Tab stops are eight columns apart, at 9, 17 and so on up to 81; from column 81 the pending wrap
// comes first, so the tab ends at column 9 of the next row. Bytes 28 to 31 move right, left, up
// and down. Right from column 80 goes straight to the next row without resting at 81, left from
// column 1 goes back to column 80 of the row above, and moves past the top or bottom of the print
// area do nothing.
TEST(Screen, ControlBytes) {
  struct Case {
    int byte;
    Cursor from;
    Cursor want;
  } kCases[] = {
      {9, {1, 1}, {1, 9}},      {9, {1, 8}, {1, 9}},
      {9, {1, 9}, {1, 17}},     {9, {1, 75}, {1, 81}},
      {9, {1, 81}, {2, 9}},     {10, {3, 40}, {4, 1}},
      {13, {3, 40}, {4, 1}},    {11, {9, 40}, {1, 1}},
      {12, {9, 40}, {1, 1}},    {28, {3, 40}, {3, 41}},
      {28, {3, 80}, {4, 1}},    {28, {3, 81}, {4, 1}},
      {28, {24, 80}, {24, 80}}, {29, {3, 40}, {3, 39}},
      {29, {3, 1}, {2, 80}},    {29, {1, 1}, {1, 1}},
      {29, {3, 81}, {3, 80}},   {30, {3, 40}, {2, 40}},
      {30, {1, 40}, {1, 40}},   {31, {3, 40}, {4, 40}},
      {31, {24, 40}, {24, 40}}, {7, {3, 40}, {3, 40}},
  };
  for (const Case& c : kCases) {
    Screen s = At(c.from);
    ScreenWriteByte(s, static_cast<std::uint8_t>(c.byte), unused);
    EXPECT_EQ(s.cursorRow, c.want.row)
        << "byte " << c.byte << " from " << c.from.column;
    EXPECT_EQ(s.cursorColumn, c.want.column)
        << "byte " << c.byte << " from " << c.from.column;
  }
}

TEST(Screen, OtherControlBytesAreGlyphsAndSevenWritesNothing) {
  Screen s = At({1, 1});
  StreamRecord stream;
  ScreenPrint(s, std::string("\x01\x1b\x07", 3), stream);
  EXPECT_EQ(CellAt(s, 1, 1).glyph, 1);
  EXPECT_EQ(CellAt(s, 1, 2).glyph, 27);
  // Three bytes went in but the cursor moved two columns, so byte 7 took no cell.
  EXPECT_EQ(s.cursorColumn, 3);
  EXPECT_EQ(stream.bytes, "\x01\x1b");
}

// The 81 bytes end at row 2, column 2. The tab and c lead to column 10, and byte 30 moves up to
// row 1, so the tab to column 1 has to end the line. After "d", a line end and "e" the cursor is
// at column 2, where 80 more bytes do not fit, and that gives the last CR LF.
TEST(Screen, StreamHoldsWrittenBytesAndExplicitLineEndsOnly) {
  Screen s = At({1, 1});
  StreamRecord stream;
  ScreenPrint(s, std::string(81, 'a'), stream);  // the deferred wrap: nothing
  ScreenPrint(s, "\tc\x1e", stream);  // a tab stays a tab; byte 30: nothing
  ScreenTabTo(s, 1, stream);  // from a later column: an explicit line end
  ScreenPrint(s, "d\ne", stream);
  ScreenPrint(s, std::string(80, 'f'), stream);  // the fit rule: a line end
  ScreenClear(s);
  EXPECT_EQ(stream.bytes,
            std::string(81, 'a') + "\tc\r\nd\r\ne\r\n" + std::string(80, 'f'));
}

TEST(Screen, PrintsUtf8InColumns) {
  const std::string cat = "\xe7\x8c\xab";              // 猫, two columns wide
  const std::string acute = "\xcc\x81";                // a combining mark
  const std::string dom = "\xd0\xb4\xd0\xbe\xd0\xbc";  // дом
  const std::string a79 = std::string(79, 'a');
  std::string cats39;
  // 39 wide characters take 78 columns. After one "a" they end in column 79, so the next one
  // cannot start in column 80 and goes to row 2.
  for (int i = 0; i < 39; ++i) cats39 += cat;
  struct Case {
    const char* name;
    Cursor from;
    std::string text;
    Cursor want;
    // The expected ScreenGlyphText: each row up to the last one used, without trailing blanks and
    // ended by a line feed. An empty first row shows as a lone line feed.
    std::string screen;
    // The stream can differ from the screen: it keeps a third combining mark that the cell drops,
    // a tab as a tab, and characters that were later overwritten.
    std::string stream;
  } kCases[] = {
      {"the fit rule counts columns, not bytes",
       {1, 75},
       dom + dom,
       {1, 81},
       std::string(74, ' ') + dom + dom + "\n",
       dom + dom},
      {"a wide character counts two columns in the fit rule",
       {1, 75},
       cat + cat + cat + "x",
       {2, 8},
       "\n" + cat + cat + cat + "x\n",
       "\r\n" + cat + cat + cat + "x"},
      {"a wide character fills columns 79 and 80",
       {1, 79},
       cat,
       {1, 81},
       std::string(78, ' ') + cat + "\n",
       cat},
      {"the deferred wrap after a wide character in column 80",
       {1, 1},
       std::string(78, 'a') + cat + "b",
       {2, 2},
       std::string(78, 'a') + cat + "\nb\n",
       std::string(78, 'a') + cat + "b"},
      {"a wide character that would start in column 80 starts the next row",
       {1, 1},
       a79 + cat + "b",
       {2, 4},
       a79 + "\n" + cat + "b\n",
       a79 + cat + "b"},
      {"a long text of wide characters runs on without splitting one",
       {1, 1},
       "a" + cats39 + cat + cat,
       {2, 5},
       "a" + cats39 + "\n" + cat + cat + "\n",
       "a" + cats39 + cat + cat},
      {"a combining mark joins the character before it",
       {1, 1},
       "e" + acute + "t",
       {1, 3},
       "e" + acute + "t\n",
       "e" + acute + "t"},
      {"a mark after a wide character joins it",
       {1, 1},
       cat + acute,
       {1, 3},
       cat + acute + "\n",
       cat + acute},
      {"a mark after a full row joins column 80 and stays on the row",
       {1, 1},
       std::string(80, 'a') + acute,
       {1, 81},
       std::string(80, 'a') + acute + "\n",
       std::string(80, 'a') + acute},
      {"a mark in column 1 joins nothing but is written to the stream",
       {2, 1},
       acute + "x",
       {2, 2},
       "\nx\n",
       acute + "x"},
      {"only two marks are kept on a cell",
       {1, 1},
       "e" + acute + acute + acute,
       {1, 2},
       "e" + acute + acute + "\n",
       "e" + acute + acute + acute},
      {"bad bytes are U+FFFD each, on the screen and in the stream",
       {1, 1},
       "\xff\xe3\x81x",
       {1, 5},
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx\n",
       "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx"},
      {"control bytes act as in old texts",
       {1, 1},
       dom + "\tb\nc\x01",
       {2, 3},
       dom + "     b\nc\u263a\n",
       dom + "\tb\r\nc\x01"},
      {"writing over the second half of a wide character blanks the first",
       {1, 1},
       cat + "\x1dx",
       {1, 3},
       " x\n",
       cat + "x"},
      {"writing over the first half blanks the second",
       {1, 1},
       cat + "\x1d\x1dx",
       {1, 2},
       "x\n",
       cat + "x"},
      {"a wide character over two halves of others blanks both",
       {1, 1},
       cat + cat + "\x1d\x1d\x1d" + cat,
       {1, 4},
       " " + cat + "\n",
       cat + cat + cat},
  };
  for (const Case& c : kCases) {
    Screen s = At(c.from);
    StreamRecord stream;
    ScreenPrint(s, c.text, stream, text::TextEncoding::Utf8);
    EXPECT_EQ(s.cursorRow, c.want.row) << c.name;
    EXPECT_EQ(s.cursorColumn, c.want.column) << c.name;
    EXPECT_EQ(ScreenGlyphText(s), c.screen) << c.name;
    EXPECT_EQ(stream.bytes, c.stream) << c.name;
  }
}

// Both cells hold the same glyph and colours, and only the kind tells the first half from the
// second. ScreenText gives one character a cell, hence two question marks for one wide character.
TEST(Screen, WideCharacterTakesTwoCellsThatGoTogether) {
  Screen s = At({1, 1});
  s.foreground = kLightGreen;
  ScreenPrint(s, "\xe7\x8c\xab", unused, text::TextEncoding::Utf8);
  const Cell& start = CellAt(s, 1, 1);
  const Cell& end = CellAt(s, 1, 2);
  EXPECT_EQ(start.kind, CellKind::WideStart);
  EXPECT_EQ(end.kind, CellKind::WideEnd);
  EXPECT_EQ(start.glyph, U'猫');
  EXPECT_EQ(end.glyph, U'猫');
  EXPECT_EQ(end.foreground, kLightGreen);
  // The one-cell view keeps one character a cell.
  EXPECT_EQ(ScreenText(s), "??\n");
}

TEST(Screen, ClearFillsAllRowsInTheCurrentColours) {
  Screen s = At({5, 5});
  s.foreground = 12;
  ScreenClear(s);
  EXPECT_EQ(s.cursorRow, 1);
  EXPECT_EQ(s.cursorColumn, 1);
  // The last cell of row 25 shows that clearing covers the row that scrolling leaves alone.
  EXPECT_EQ(CellAt(s, 25, 80).foreground, 12);
  EXPECT_EQ(s.foreground, 12);
}

// The bytes that ActsAsControl names are exactly those that do not land in a
// cell as their glyph.
TEST(Screen, ActsAsControlNamesTheBytesThatWriteNoGlyph) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    // Away from the edges and from row 1, column 1, so a move in any direction or to the top left
    // changes the cursor.
    Screen s = At({2, 2});
    StreamRecord stream;
    ScreenWriteByte(s, byte, stream);
    // The cursor alone does not decide: byte 28 also ends at column 3, but it leaves the cell
    // blank.
    bool shownAsGlyph = s.cursorRow == 2 && s.cursorColumn == 3 &&
                        CellAt(s, 2, 2).glyph == byte &&
                        stream.bytes.size() == 1;
    EXPECT_NE(text::ActsAsControl(byte), shownAsGlyph) << b;
  }
}

}  // namespace
}  // namespace console
