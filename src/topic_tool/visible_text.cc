// Escapes for what a terminal would act on, and the width counted in
// characters of UTF-8.
#include "topic_tool/visible_text.h"

#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

namespace topic_tool {
namespace {

constexpr int kColumnsWithoutTerminal = 80;

// UTF-8 continuation bytes look like 10xxxxxx, so é (C3 A9) counts once.
bool StartsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      // Doubled, so that a typed \t cannot pass for an escaped TAB.
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += '^';
      // Flipping bit 40h gives the letter: 1Bh becomes 5Bh, [, and 7Fh becomes 3Fh, ?.
      out += static_cast<char>(byte ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

int ColumnsOf(std::FILE* out) {
  winsize size{};
  // A terminal may report zero columns; that too falls back to 80.
  if (isatty(fileno(out)) && ioctl(fileno(out), TIOCGWINSZ, &size) == 0 &&
      size.ws_col > 0)
    return size.ws_col;
  return kColumnsWithoutTerminal;
}

std::string FitLine(std::string_view line, int columns) {
  int characters = 0;
  for (char c : line) characters += StartsCharacter(c);
  if (characters <= columns || columns < 1) return std::string(line);
  std::string out;
  int kept = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Stops before character number `columns`, whose place the … takes: "abcdef" at 4 gives
    // "abc…". Continuation bytes are not counted, so no kept character is split.
    if (StartsCharacter(line[i]) && ++kept == columns) break;
    out += line[i];
  }
  return out + "…";
}

}  // namespace topic_tool
