// Control bytes the program acts on when it prints a text, rather than
// showing a glyph, and the one warning that both `check` and `import` give
// of them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace topic_tool {

// What printing `byte` does, by the console's print rules, or nullptr when
// it shows a glyph like any other.
const char* ControlByteEffect(unsigned char byte);

// "WHAT holds byte 7, which beeps when the program prints it".
std::string ControlByteWarning(const std::string& what, unsigned char byte);

// The bytes that have an effect, in the order their warnings come.
std::span<const unsigned char> ControlBytes();

// Calls `found(offset, byte)` for the first of each kind of acting byte in
// `text`.
template <typename Found>
void ForEachControlByte(std::string_view text, const Found& found) {
  for (unsigned char byte : ControlBytes()) {
    std::size_t at = text.find(static_cast<char>(byte));
    if (at != std::string_view::npos) found(at, byte);
  }
}

}  // namespace topic_tool
