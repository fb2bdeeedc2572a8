// The terminal form of the console. The one file that talks to curses.
#include "terminal/terminal_backend.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <sys/ioctl.h>
#include <unistd.h>

// Wide characters for the glyphs; functions, not macros, so that names such
// as move() stay the standard library's.
#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

#include "terminal/key_input.h"
#include "text/code_page.h"

namespace terminal {
namespace {

// Curses numbers its eight colours in ANSI order; the console in the PC's.
constexpr short kAnsiColour[8] = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                  COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                  COLOR_YELLOW, COLOR_WHITE};

// Filled once a terminal is set up, then only read (by a crash handler too).
std::string resetBytes;

// tputs hands its output to a plain function; it lands here.
std::string* tputsSink = nullptr;
int CollectByte(int c) {
  tputsSink->push_back(static_cast<char>(c));
  return c;
}

// The current terminal's string capability `name`, or null when it has none.
char* Capability(const char* name) {
  char* text = tigetstr(name);
  return text == reinterpret_cast<char*>(-1) ? nullptr : text;
}

std::string CapabilityBytes(const char* text) {
  std::string bytes;
  if (text == nullptr) return bytes;
  tputsSink = &bytes;
  tputs(text, 1, CollectByte);
  tputsSink = nullptr;
  return bytes;
}

// A stdio stream on a copy of `fd`, for curses; null (with nothing left
// open) when it cannot be made.
FILE* OpenCopy(int fd, const char* mode) {
  int copy = dup(fd);
  if (copy < 0) return nullptr;
  FILE* stream = fdopen(copy, mode);
  if (stream == nullptr) close(copy);
  return stream;
}

class TerminalBackend : public console::Backend {
 public:
  TerminalBackend(const TerminalOptions& options, SCREEN* screen, FILE* out,
                  FILE* in)
      : terminal(screen),
        outFile(out),
        inFile(in),
        outputFd(options.outputFd),
        utf8(options.utf8),
        noColour(options.noColour) {
    input = MakeKeyInput(options.inputFd, options.wakeFd, options.decodeKeys,
                         options.utf8);
    input.watchResizes = true;
    brightColours = has_colors() && COLORS >= 16;
  }

  ~TerminalBackend() override {
    Restore();
    delscreen(terminal);
    std::fclose(outFile);
    std::fclose(inFile);
  }

  // The terminal shows cells, not the stream form.
  void Show(const console::Screen& screen, std::string_view) override {
    if (restored) return;
    if (input.resized) Resize();
    shown = &screen;
    Draw(screen);
  }

  console::KeyRead ReadKey(int timeoutMs) override {
    std::int64_t deadline = timeoutMs < 0 ? -1 : MonotonicMs() + timeoutMs;
    for (;;) {
      int wait = deadline < 0 ? -1
                              : static_cast<int>(std::max<std::int64_t>(
                                    0, deadline - MonotonicMs()));
      console::KeyRead read = ReadInputKey(input, wait);
      if (input.resized) {
        Resize();
        if (shown != nullptr) Draw(*shown);
      }
      // The notice stands in for the screen; keys typed blind are dropped.
      if (read.status == console::KeyStatus::Key && TooSmall()) continue;
      if (read.status != console::KeyStatus::None ||
          (deadline >= 0 && MonotonicMs() >= deadline)) {
        return read;
      }
    }
  }

  bool BothTerminal() override { return isatty(input.fd) && isatty(outputFd); }

  void DiscardTypeAhead() override { DiscardInput(input); }

  void Bell() override {
    if (!restored) beep();
  }

  // The screen stays as drawn: no alternate screen to leave. endwin puts the
  // modes back and the cursor on the bottom row; it then goes back to where
  // the console's cursor is, so the shell's prompt follows the last output.
  void Restore() override {
    if (restored) return;
    restored = true;
    endwin();
    if (drawnCursorRow > 0) {
      WriteAll(outputFd,
               CapabilityBytes(tiparm(Capability("cup"), drawnCursorRow - 1,
                                      drawnCursorColumn - 1)));
    }
  }

 private:
  // Row 25 is never printed to and every clear leaves it blank, so a window
  // of 24 rows shows everything the console ever shows.
  bool TooSmall() const {
    return getmaxy(stdscr) < console::kPrintRows ||
           getmaxx(stdscr) < console::kScreenWidth;
  }

  int ShownRows() const {
    return std::min(getmaxy(stdscr), console::kScreenRows);
  }

  void Resize() {
    input.resized = false;
    winsize size{};
    if (ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
    // Everything is drawn again, on a terminal that is cleared first.
    werase(stdscr);
    clearok(curscr, TRUE);
    drawnAll = false;
  }

  void Draw(const console::Screen& screen) {
    if (TooSmall()) {
      DrawNotice();
      return;
    }
    for (int row = 1; row <= ShownRows(); ++row) DrawRow(screen, row);
    drawnAll = true;
    drawnCursorRow = screen.cursorRow;
    drawnCursorColumn = std::min(screen.cursorColumn, console::kScreenWidth);
    wmove(stdscr, drawnCursorRow - 1, drawnCursorColumn - 1);
    wnoutrefresh(stdscr);
    doupdate();
  }

  void DrawNotice() {
    int rows = getmaxy(stdscr);
    int width = getmaxx(stdscr);
    if (noticeRows == rows && noticeWidth == width) return;
    noticeRows = rows;
    noticeWidth = width;
    drawnAll = false;
    drawnCursorRow = 0;
    char text[120];
    std::snprintf(text, sizeof text,
                  "This window is %d by %d. Please make it at least %d by %d.",
                  width, rows, console::kScreenWidth, console::kPrintRows);
    werase(stdscr);
    mvwaddstr(stdscr, 0, 0, text);
    wnoutrefresh(stdscr);
    doupdate();
  }

  // Only the cells that changed, but both cells of a wide character, the
  // new one or the one it replaces, so no half is left behind.
  void DrawRow(const console::Screen& screen, int row) {
    bool changed[console::kScreenWidth + 2] =
        {};  // [column], with a margin each side
    for (int column = 1; column <= console::kScreenWidth; ++column) {
      const console::Cell& cell = CellAt(screen, row, column);
      const console::Cell& was = drawn[row - 1][column - 1];
      if (drawnAll && cell == was) continue;
      changed[column] = true;
      if (IsWide(cell) || IsWide(was)) {
        changed[column - 1] = true;
        changed[column + 1] = true;
      }
    }
    for (int column = 1; column <= console::kScreenWidth; ++column) {
      if (!changed[column]) continue;
      const console::Cell& cell = CellAt(screen, row, column);
      bool coveredByStart = column > 1 &&
                            cell.kind == console::CellKind::WideEnd &&
                            DrawnWide(CellAt(screen, row, column - 1));
      if (!coveredByStart) DrawCell(row, column, cell);
      drawn[row - 1][column - 1] = cell;
    }
  }

  static bool IsWide(const console::Cell& cell) {
    return cell.kind == console::CellKind::WideStart ||
           cell.kind == console::CellKind::WideEnd;
  }

  // Whether the terminal draws this cell's character over two cells.
  bool DrawnWide(const console::Cell& cell) const {
    return cell.kind == console::CellKind::WideStart &&
           UnicodeGlyph(cell.glyph, 2) == static_cast<wchar_t>(cell.glyph);
  }

  void DrawCell(int row, int column, const console::Cell& cell) {
    int foreground = cell.foreground;
    attr_t attributes = A_NORMAL;
    if (foreground >= 16) {
      attributes |= A_BLINK;
      foreground -= 16;
    }
    if (foreground >= 8 && !brightColours) {
      attributes |= A_BOLD;  // eight colours: the bright ones as bold
      foreground -= 8;
    }
    if (noColour && cell.foreground % 16 != console::kLightGrey) {
      attributes |= A_BOLD;
    }
    wchar_t glyph[1 + console::kCellMarks + 1] = {ShownGlyph(cell)};
    int marks = 0;
    for (char32_t mark : cell.marks) {
      if (utf8 && cell.kind != console::CellKind::WideEnd && mark != 0 &&
          wcwidth(static_cast<wchar_t>(mark)) == 0) {
        glyph[1 + marks++] = static_cast<wchar_t>(mark);
      }
    }
    short pair = noColour ? 0 : ColourPair(foreground, cell.background % 8);
    cchar_t shownCell;
    if (setcchar(&shownCell, glyph, attributes, pair, nullptr) == ERR) {
      glyph[1] = L'\0';  // the marks the terminal will not join
      setcchar(&shownCell, glyph, attributes, pair, nullptr);
    }
    // Without moving the cursor, so the bottom right cell is no special case.
    // A wide character covers the next cell too.
    mvwadd_wchnstr(stdscr, row - 1, column - 1, &shownCell, 1);
  }

  // What a cell shows: its character when the terminal's locale has it with
  // the width the screen gave it; "?" for a character outside ASCII in
  // another locale, U+FFFD for one the locale lacks, and a blank for the
  // second half of a wide character drawn so.
  wchar_t ShownGlyph(const console::Cell& cell) const {
    switch (cell.kind) {
      case console::CellKind::CodePage:
        return CodePageGlyph(static_cast<std::uint8_t>(cell.glyph));
      case console::CellKind::Unicode:
        return UnicodeGlyph(cell.glyph, 1);
      case console::CellKind::WideStart:
        return UnicodeGlyph(cell.glyph, 2);
      case console::CellKind::WideEnd:
        break;
    }
    return L' ';
  }

  wchar_t CodePageGlyph(std::uint8_t byte) const {
    if (utf8) return static_cast<wchar_t>(text::GlyphOf(byte));
    if (byte == 0 || byte == 255) return L' ';  // blank glyphs
    return byte >= 32 && byte < 127 ? static_cast<wchar_t>(byte) : L'?';
  }

  wchar_t UnicodeGlyph(char32_t c, int width) const {
    if (!utf8) return L'?';
    auto shown = static_cast<wchar_t>(c);
    return wcwidth(shown) == width
               ? shown
               : static_cast<wchar_t>(text::kReplacementCharacter);
  }

  // Pairs are made as colour combinations first appear: the program uses
  // three, and an eight-colour terminal has too few pairs for all of them.
  short ColourPair(int foreground, int background) {
    if (!has_colors()) return 0;
    short& pair = pairs[foreground][background];
    if (pair == 0 && nextPair < COLOR_PAIRS) {
      short colour = static_cast<short>(kAnsiColour[foreground & 7] +
                                        (foreground >= 8 ? 8 : 0));
      if (init_pair(nextPair, colour, kAnsiColour[background]) == OK) {
        pair = nextPair++;
      }
    }
    return pair;
  }

  SCREEN* terminal;
  FILE* outFile;
  FILE* inFile;
  int outputFd;
  bool utf8;
  bool noColour;
  bool brightColours = false;
  KeyInput input;
  const console::Screen* shown =
      nullptr;  // the model last shown, drawn again on a resize
  console::Cell drawn[console::kScreenRows][console::kScreenWidth];
  bool drawnAll = false;   // `drawn` is what the terminal shows
  int drawnCursorRow = 0;  // 0: the model is not on the terminal
  int drawnCursorColumn = 0;
  int noticeRows = 0;
  int noticeWidth = 0;
  short pairs[16][8] = {};
  short nextPair = 1;
  bool restored = false;
};

}  // namespace

std::optional<std::string> FindTerminalType(const char* term, int outputFd) {
  if (term == nullptr || *term == '\0') return std::nullopt;
  for (const char* name : {term, "xterm-256color", "xterm"}) {
    int found = 0;
    if (setupterm(name, outputFd, &found) != OK) {
      if (found == 0) continue;  // no entry by this name
      return std::nullopt;       // no terminal database at all
    }
    bool usable = Capability("cup") != nullptr;
    del_curterm(cur_term);
    // A terminal that is known but cannot place its cursor takes no stand-in.
    if (!usable) return std::nullopt;
    return std::string(name);
  }
  return std::nullopt;
}

std::unique_ptr<console::Backend> MakeTerminalBackend(
    const TerminalOptions& options, std::string* error) {
  FILE* out = OpenCopy(options.outputFd, "w");
  FILE* in = OpenCopy(options.inputFd, "r");
  if (out == nullptr || in == nullptr) {
    *error = std::string("cannot copy the terminal's streams: ") +
             std::strerror(errno);
    if (out != nullptr) std::fclose(out);
    if (in != nullptr) std::fclose(in);
    return nullptr;
  }
  // The window's size comes from the terminal, not from LINES and COLUMNS.
  use_tioctl(TRUE);
  SCREEN* screen = newterm(options.type.c_str(), out, in);
  if (screen == nullptr) {
    *error = "newterm failed for " + options.type;
    std::fclose(out);
    std::fclose(in);
    return nullptr;
  }
  // The program reads its keys itself, so curses must not look at them.
  if (raw() == ERR || noecho() == ERR || nonl() == ERR ||
      typeahead(-1) == ERR) {
    *error = "the terminal's modes cannot be set";
    endwin();
    delscreen(screen);
    std::fclose(out);
    std::fclose(in);
    return nullptr;
  }
  // No alternate screen: leaving it at the end would take the last screen
  // away. Curses has queued the switch to it already; that goes out now and
  // the switch back at once. Emptied, the two are sent no more, and the
  // first screen clears the normal screen.
  doupdate();
  if (char* leave = Capability("rmcup")) {
    WriteAll(options.outputFd, CapabilityBytes(leave));
    leave[0] = '\0';
  }
  if (char* enter = Capability("smcup")) enter[0] = '\0';
  clearok(curscr, TRUE);
  if (has_colors()) {
    start_color();
    // Cleared cells outside the console keep the terminal's own colours, and
    // endwin then leaves the bottom row alone.
    use_default_colors();
  }
  resetBytes = CapabilityBytes(Capability("sgr0")) +
               CapabilityBytes(Capability("cnorm"));
  return std::make_unique<TerminalBackend>(options, screen, out, in);
}

std::string_view TerminalResetBytes() { return resetBytes; }

}  // namespace terminal
