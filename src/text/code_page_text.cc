// Code page 437 texts as Unicode and back, through the code page's one
// table (text/code_page.h).
#include "text/code_page_text.h"

#include <cerrno>

#include "text/byte_scan.h"
#include "text/code_page.h"
#include "text/text_encoding.h"
#include "text/unicode_text.h"

namespace text {

std::optional<std::uint8_t> ExactByte(char32_t c) {
  // The answer for printable ASCII is the one ByteOf would give. The range stops before 7Fh
  // because byte 7Fh holds the glyph ⌂, so U+007F goes on to the table and finds none.
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  std::uint8_t byte = ByteOf(c);
  if (byte == 0) return std::nullopt;
  return byte;
}

namespace {

// The character at `i` of `text` (not printable ASCII): two bytes, as the
// accented letters code page 437 has are, decoded here; the rest by the
// decoder.
Utf8Character NextCharacter(std::string_view text, std::size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  auto next =
      i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
  if (lead >= 0xC2 && lead <= 0xDF && (next & 0xC0) == 0x80) {
    return {
        .code = static_cast<char32_t>(((lead & 0x1Fu) << 6) | (next & 0x3Fu)),
        .length = 2};
  }
  return DecodeUtf8(text, i);
}

}  // namespace

std::size_t ExactBytes(std::string_view text, char* to, std::size_t& made) {
  std::size_t i = 0;
  // Counted here, not through `made`: a store through `to` might change
  // whatever `made` refers to, so it would be read and written every step.
  std::size_t out = 0;
  const char* from = text.data();
  while (i < text.size()) {
    // Printable ASCII stands for itself, sixteen bytes at a time where they
    // are there; only the rest is looked up.
#ifdef __SSE2__
    if (i + 16 <= text.size()) {
      __m128i bytes = Load16(from + i);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + out), bytes);
      int mask = UnprintableMask(bytes);
      if (mask == 0) {
        i += 16;
        out += 16;
        continue;
      }
      auto plain = static_cast<std::size_t>(__builtin_ctz(mask));
      i += plain;
      out += plain;
    }
#endif
    if (IsPrintableAscii(from[i])) {
      to[out++] = from[i++];
      continue;
    }
    Utf8Character c = NextCharacter(text, i);
    std::uint8_t byte = c.length == 0 ? 0 : ByteOf(c.code);
    if (byte == 0) break;
    to[out++] = static_cast<char>(byte);
    i += c.length;
  }
  made = out;
  return i;
}

std::size_t AppendExactBytes(std::string_view text, std::string& out) {
  std::size_t start = out.size();
  // Grown to the largest size ExactBytes may need, then cut to what it made: "é" takes two bytes
  // here and keeps one, 82h.
  out.resize(start + text.size());
  std::size_t made = 0;
  std::size_t at = ExactBytes(text, out.data() + start, made);
  out.resize(start + made);
  return at;
}

std::string Utf8OfCodePage(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  for (char b : bytes)
    AppendUtf8(utf8, CharacterOf(static_cast<std::uint8_t>(b)));
  return utf8;
}

Transliterator::Transliterator(const char* target) {
  // If newlocale fails, Convert runs under whatever locale the caller has.
  locale = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // UTF-32LE fixes the byte order that Convert writes and calls for no byte-order mark.
  cd = iconv_open((std::string(target) + "//TRANSLIT").c_str(), "UTF-32LE");
}

Transliterator::~Transliterator() {
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  if (locale != static_cast<locale_t>(0)) freelocale(locale);
}

std::string Transliterator::Convert(char32_t c) {
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  // The tables are those of the locale in use while iconv runs.
  locale_t previous = locale != static_cast<locale_t>(0)
                          ? uselocale(locale)
                          : static_cast<locale_t>(0);
  unsigned char in[4] = {
      static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
      static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  char* inBytes = reinterpret_cast<char*>(in);
  std::size_t inLeft = sizeof in;
  char out[64];
  char* outBytes = out;
  std::size_t outLeft = sizeof out;
  // Puts the descriptor back in its initial state, so nothing of an earlier character reaches this
  // one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::size_t result = iconv(cd, &inBytes, &inLeft, &outBytes, &outLeft);
  // Without input, iconv writes out anything it still holds for the character.
  iconv(cd, nullptr, nullptr, &outBytes, &outLeft);
  // uselocale changes the calling thread's locale, so it is put back before either return below.
  if (previous != static_cast<locale_t>(0)) uselocale(previous);
  // An error after the character was consumed is no "?": what stands in `out` is returned, even
  // when that is nothing.
  if (result == static_cast<std::size_t>(-1) && inLeft != 0) return "?";
  return std::string(out, static_cast<std::size_t>(outBytes - out));
}

std::string AsciiLettersOf(std::u32string_view text) {
  Transliterator ascii("ASCII");
  std::string letters;
  for (char32_t c : text) {
    std::string form =
        c < 0x80 ? std::string(1, static_cast<char>(c)) : ascii.Convert(c);
    for (char b : form) {
      // A lower-case `b` fails the next test, so no letter is added twice. The "?" of a character
      // without a form passes neither test and drops out.
      if (b >= 'a' && b <= 'z') letters += static_cast<char>(b - 'a' + 'A');
      if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) letters += b;
    }
  }
  return letters;
}

}  // namespace text
