// The one table of code page 437: its glyphs, and the way back from a
// character to its byte, made from them when the program is compiled.
#include "text/code_page.h"

#include <array>
#include <string_view>

namespace text {
namespace {

// Bytes 0 to 31; byte 0 shows as a blank.
constexpr std::u32string_view kLowGlyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

// Bytes 128 to 255; the last is a no-break space.
constexpr std::u32string_view kHighGlyphs =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

static_assert(kLowGlyphs.size() == 32);
static_assert(kHighGlyphs.size() == 128);

constexpr char32_t Glyph(std::uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return U'⌂';
  if (byte < 128) return byte;
  return kHighGlyphs[byte - 128];
}

constexpr char32_t TextCharacter(std::uint8_t byte) {
  if (byte == 0 || byte == static_cast<std::uint8_t>(kEndMark)) return 0;
  return ActsAsControl(byte) ? char32_t{byte} : Glyph(byte);
}

// Every character of the code page lies in the Basic Multilingual Plane, so
// the way back is one look-up in a table of 64 K bytes, 0 for none. Where
// two bytes stood for one character the lower would win.
constexpr char32_t kPlaneSize = 0x10000;

constexpr std::array<std::uint8_t, kPlaneSize> kBytes = [] {
  std::array<std::uint8_t, kPlaneSize> bytes{};
  for (int b = 255; b >= 1; --b) {
    char32_t c = TextCharacter(static_cast<std::uint8_t>(b));
    if (c != 0) bytes[c] = static_cast<std::uint8_t>(b);
  }
  return bytes;
}();

}  // namespace

char32_t GlyphOf(std::uint8_t byte) { return Glyph(byte); }

char32_t CharacterOf(std::uint8_t byte) { return TextCharacter(byte); }

std::uint8_t ByteOf(char32_t c) { return c < kPlaneSize ? kBytes[c] : 0; }

std::optional<std::uint8_t> TypedByte(char32_t c) {
  std::uint8_t byte = ByteOf(c);
  if (byte < 128) return std::nullopt;
  return byte;
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace text
