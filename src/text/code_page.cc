// The glyph table of code page 437.
#include "text/code_page.h"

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

}  // namespace

char32_t GlyphOf(std::uint8_t byte) {
  if (byte < 32) return kLowGlyphs[byte];
  if (byte == 127) return U'⌂';
  if (byte < 128) return byte;
  return kHighGlyphs[byte - 128];
}

std::optional<std::uint8_t> TypedByte(char32_t c) {
  std::size_t at = kHighGlyphs.find(c);
  if (at == std::u32string_view::npos) return std::nullopt;
  return static_cast<std::uint8_t>(128 + at);
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace text
