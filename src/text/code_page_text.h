// The program's code page 437 texts as Unicode characters and back: each
// byte stands for the character the console shows for it, and a control
// byte the console acts on (the beep, TAB, the line ends, the cursor moves)
// for that control character itself (text::CharacterOf, from the code
// page's one table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <iconv.h>
#include <locale.h>

#include "text/code_page.h"

namespace text {

// The byte that a code page 437 text holds for `c`, when one stands for
// exactly that character; none otherwise (a character the code page lacks,
// or a control character the console would show as a picture glyph).
std::optional<std::uint8_t> ExactByte(char32_t c);

// Writes to `to` the code page 437 bytes of the UTF-8 `text` as far as each
// character has an exact byte (ExactByte), and sets `made` to how many.
// Returns the offset of the first character that has none, or text.size().
// REQUIRES: `to` has room for text.size() bytes (a character never has more
// bytes in code page 437 than in UTF-8).
std::size_t ExactBytes(std::string_view text, char* to, std::size_t& made);
// The same, appended to `out`.
std::size_t AppendExactBytes(std::string_view text, std::string& out);

// A code page 437 text as UTF-8.
std::string Utf8OfCodePage(std::string_view bytes);

// Nearest forms of characters from glibc's iconv "//TRANSLIT", with the
// transliteration tables of the C.UTF-8 locale whatever the user's locale
// is, so that a deck converts the same everywhere ("ł" to "l" needs them).
class Transliterator {
 public:
  // `target`: an iconv encoding, "IBM437" or "ASCII".
  explicit Transliterator(const char* target);
  ~Transliterator();
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The bytes iconv gives for `c`: empty when it drops the character, "?"
  // when it has no form for it.
  std::string Convert(char32_t c);

 private:
  iconv_t cd;
  locale_t locale;
};

// The ASCII letters and digits of `text` upper-cased, after
// transliteration ("Café crème" gives "CAFECREME").
std::string AsciiLettersOf(std::u32string_view text);

}  // namespace text
