// The console's print rules for control bytes, as a table.
#include "topic_tool/files/control_bytes.h"

#include <array>

namespace topic_tool {
namespace {

struct ControlRow {
  unsigned char byte;
  const char* effect;
};

constexpr ControlRow kControls[] = {
    {.byte = 7, .effect = "beeps"},
    {.byte = 9, .effect = "moves the cursor to the next tab stop"},
    {.byte = 10, .effect = "ends the line"},
    {.byte = 11, .effect = "moves the cursor to the top left corner"},
    {.byte = 12, .effect = "clears the screen"},
    {.byte = 13, .effect = "ends the line"},
    // Shown as a glyph, but never what a deck meant: an escape sequence
    // that lost its terminal on the way.
    {.byte = 27, .effect = "shows as an arrow glyph, not as an escape,"},
    {.byte = 28, .effect = "moves the cursor right"},
    {.byte = 29, .effect = "moves the cursor left"},
    {.byte = 30, .effect = "moves the cursor up"},
    {.byte = 31, .effect = "moves the cursor down"},
};

constexpr auto kBytes = [] {
  std::array<unsigned char, std::size(kControls)> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = kControls[i].byte;
  return bytes;
}();

}  // namespace

std::span<const unsigned char> ControlBytes() { return kBytes; }

const char* ControlByteEffect(unsigned char byte) {
  for (const ControlRow& row : kControls) {
    if (row.byte == byte) return row.effect;
  }
  return nullptr;
}

std::string ControlByteWarning(const std::string& what, unsigned char byte) {
  return what + " holds byte " + std::to_string(byte) + ", which " +
         ControlByteEffect(byte) + " when the program prints it";
}

}  // namespace topic_tool
