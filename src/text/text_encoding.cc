// Characters, widths and UTF-8 from utf8proc, so that they follow the
// Unicode data of a maintained library rather than tables of our own.
#include "text/text_encoding.h"

#include <algorithm>

#include <utf8proc.h>

namespace text {
namespace {

// Characters of no width that terminals draw in the cell before them.
bool JoinsTheCharacterBefore(utf8proc_category_t category) {
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME || category == UTF8PROC_CATEGORY_CF;
}

TextCharacter UnicodeCharacter(char32_t code, int size) {
  int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(code));
  // Width 0 alone does not tell a mark from a character that cannot show. U+0301 is a nonspacing
  // mark and keeps its 0 columns; U+0085 is a control, so it becomes U+FFFD in one column but
  // keeps its size of 2, and the caller steps over both bytes.
  if (width == 0 && !JoinsTheCharacterBefore(utf8proc_category(
                        static_cast<utf8proc_int32_t>(code)))) {
    return {.code = kReplacementCharacter,
            .unicode = true,
            .size = size,
            .columns = 1};
  }
  return {.code = code, .unicode = true, .size = size, .columns = width};
}

}  // namespace

Utf8Character DecodeUtf8ByLibrary(std::string_view bytes, std::size_t at) {
  utf8proc_int32_t code = 0;
  utf8proc_ssize_t size = utf8proc_iterate(
      reinterpret_cast<const utf8proc_uint8_t*>(bytes.data() + at),
      static_cast<utf8proc_ssize_t>(bytes.size() - at), &code);
  // utf8proc returns a negative number for an invalid sequence; the default result carries that as
  // length 0.
  if (size < 1) return {};
  return {.code = static_cast<char32_t>(code),
          .length = static_cast<std::size_t>(size)};
}

int Utf8LeadLength(unsigned char lead) {
  // C0h and C1h could begin only overlong forms, and F5h up only values past U+10FFFF. A length
  // from here does not prove the sequence valid: E0h gives 3 even when 80h follows, which is
  // overlong.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

TextCharacter DecodeCharacter(std::string_view text, std::size_t at,
                              TextEncoding encoding) {
  auto byte = static_cast<unsigned char>(text[at]);
  if (encoding == TextEncoding::CodePage437 || byte < 0x80) {
    return {.code = byte};
  }
  Utf8Character c = DecodeUtf8(text, at);
  // The size stays at its default of 1, so decoding resumes at the very next byte: E3h 81h "a"
  // reads as U+FFFD, U+FFFD, "a".
  if (c.length == 0) return {.code = kReplacementCharacter, .unicode = true};
  return UnicodeCharacter(c.code, static_cast<int>(c.length));
}

int TextColumns(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::CodePage437) {
    return static_cast<int>(text.size());
  }
  int columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    TextCharacter c = DecodeCharacter(text, at, encoding);
    columns += c.columns;
    // A decoded size is at least 1, even for an invalid byte, so the loop always moves on.
    at += c.size;
  }
  return columns;
}

std::size_t BytesWithin(std::string_view text, int columns,
                        TextEncoding encoding) {
  if (encoding == TextEncoding::CodePage437) {
    // The clamp comes before the cast, since a negative count would turn into a huge unsigned one.
    return std::min(text.size(),
                    static_cast<std::size_t>(std::max(columns, 0)));
  }
  std::size_t at = 0;
  int taken = 0;
  while (at < text.size()) {
    TextCharacter c = DecodeCharacter(text, at, encoding);
    // A character of 0 columns still fits when the columns are used up, which is how a mark
    // follows its letter. A wide one that needs one column too many ends the loop and leaves the
    // last column unused.
    if (taken + c.columns > columns) break;
    taken += c.columns;
    at += c.size;
  }
  return at;
}

void AppendStreamBytes(std::string& out, const TextCharacter& c) {
  // The flag decides, not the value: code 82h is written as one raw byte when it came from code
  // page 437, but as two bytes of UTF-8 if it is a Unicode character.
  if (c.unicode) {
    AppendUtf8(out, c.code);
  } else {
    out += static_cast<char>(c.code);
  }
}

}  // namespace text
