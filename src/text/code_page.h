// The console's 8-bit character set (code page 437) and its Unicode glyphs,
// for drawing bytes on a UTF-8 terminal and taking typed characters back:
// one table, read both ways.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The byte that ends a data file's text: nothing after the first one is
// read, and no text holds it.
inline constexpr char kEndMark = 0x1A;

// The bytes a to z as capitals; every other byte, 80h and above included, as
// it is. Keys and file names are compared so.
std::string UpperCased(std::string_view text);

// True for the bytes that printing acts on instead of showing their glyph: 7
// (the console's beep), 9 to 13 and 28 to 31.
constexpr bool ActsAsControl(std::uint8_t byte) {
  return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
}

// The character that shows `byte`: 0 is a blank, 1 to 31 and 127 are their
// picture glyphs, 255 is a no-break space.
char32_t GlyphOf(std::uint8_t byte);

// The character a code page 437 text holds in `byte`: the byte's glyph, or
// for a byte the console acts on (ActsAsControl) that control character
// itself; 0 for NUL and 1Ah, which no text holds.
char32_t CharacterOf(std::uint8_t byte);

// The byte whose CharacterOf is `c`, 0 for none: the way back through the
// same table.
std::uint8_t ByteOf(char32_t c);

// The byte from 128 up whose glyph is `c`, for a character typed on the
// keyboard; none when the code page lacks it. (Below 128 the typed byte is
// the key itself, so the picture glyphs of the control bytes are not taken.)
std::optional<std::uint8_t> TypedByte(char32_t c);

}  // namespace text
