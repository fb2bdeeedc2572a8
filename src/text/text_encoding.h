// The two encodings a text can come in, taken apart character by character
// the way the screen counts them: one column per byte of code page 437, and
// for UTF-8 the width of each character (two for East Asian wide ones, none
// for a combining mark).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// A data file is UTF-8 when it starts with the byte-order mark; every other
// text is code page 437. The program's own texts are ASCII, the same in both.
enum class TextEncoding : std::uint8_t { CodePage437, Utf8 };

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character of a text.
struct TextCharacter {
  // A byte shown with its code page 437 glyph (every byte of a code page
  // 437 text, and the ASCII bytes of a UTF-8 text, control bytes included),
  // or else a Unicode character.
  char32_t code = 0;
  bool unicode = false;
  int size = 1;     // bytes of the text it takes, 1 to 4
  int columns = 1;  // 0 for a combining mark, which joins the character
                    // before it; 2 for a wide one
};

// The one UTF-8 decoder of both programs (utf8proc's): the well-formed
// character that starts at byte `at` of `bytes` (no overlong form, no
// surrogate, nothing past U+10FFFF) and its length, or a length of 0 when
// the bytes there are not one. REQUIRES: at < bytes.size().
struct Utf8Character {
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Character DecodeUtf8ByLibrary(std::string_view bytes, std::size_t at);

inline Utf8Character DecodeUtf8(std::string_view bytes, std::size_t at) {
  // ASCII and the two-byte characters (Latin, Greek, Cyrillic) are most of
  // a deck's text; taken here without the library's call, the import's
  // conversion to code page 437 of the deck of bench/topic_import_bench.cc
  // takes a seventh less time. The bytes taken are those the library takes:
  // C2h to DFh, then 80h to BFh.
  auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return {.code = lead, .length = 1};
  if (lead >= 0xC2 && lead <= 0xDF && at + 1 < bytes.size()) {
    auto next = static_cast<unsigned char>(bytes[at + 1]);
    if ((next & 0xC0) == 0x80)
      return {.code = static_cast<char32_t>((lead & 0x1F) << 6 | (next & 0x3F)),
              .length = 2};
  }
  return DecodeUtf8ByLibrary(bytes, at);
}

// The bytes of the character that a UTF-8 lead byte begins, 2 to 4; 0 for a
// byte that leads none (ASCII, a continuation byte, C0h, C1h, F5h up). For
// a reader that takes a character a byte at a time and must know when it
// has all of it.
int Utf8LeadLength(unsigned char lead);

// The character that starts at byte `at` of `text`. In UTF-8, a byte that
// does not begin a valid sequence is U+FFFD of one byte, and a character
// that cannot show by itself (a C1 control, a line or paragraph separator)
// is U+FFFD of its own size. REQUIRES: at < text.size().
TextCharacter DecodeCharacter(std::string_view text, std::size_t at,
                              TextEncoding encoding);

// How many columns `text` takes: its byte count in code page 437.
int TextColumns(std::string_view text, TextEncoding encoding);

// Bytes of the longest start of `text` that takes at most `columns` columns
// and ends on a whole character: a wide character is never split and a
// combining mark stays with the character before it.
std::size_t BytesWithin(std::string_view text, int columns,
                        TextEncoding encoding);

// Appends the UTF-8 form of the Unicode character `code`.
void AppendUtf8(std::string& out, char32_t code);

// Appends what the stream form writes for `c`: the byte itself, or the
// character in UTF-8 (so U+FFFD stands in for a byte that was not valid).
void AppendStreamBytes(std::string& out, const TextCharacter& c);

}  // namespace text
