// iconv in one place: whole buffers to UTF-32 and back to characters.
#include "topic_tool/unicode_text.h"

#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace topic_tool {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Appends what iconv made of the input (UTF-32LE) to `text`.
void TakeCharacters(const char* out, std::size_t size, std::u32string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(out);
  // Four bytes make one character, lowest first: E9 00 00 00 gives U+00E9. The last byte is
  // widened before its shift so that it cannot reach an int's sign bit.
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    text.push_back(static_cast<char32_t>(
        bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
        static_cast<std::uint32_t>(bytes[i + 3]) << 24));
  }
}

// Converts as much of `bytes` as it can; returns the bytes taken.
std::size_t ConvertPrefix(iconv_t cd, std::string_view bytes,
                          std::u32string& text) {
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char block[16384];
  for (;;) {
    char* out = block;
    std::size_t outLeft = sizeof block;
    std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    TakeCharacters(block, sizeof block - outLeft, text);
    // E2BIG only means that the block is full, so the loop goes on from where iconv left `in`. Any
    // other error, a malformed or cut-off character, leaves `in` at its first byte, which makes
    // the returned count exact.
    if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
  }
  return bytes.size() - inLeft;
}

}  // namespace

bool DecodeWith(const char* from, std::string_view bytes, std::u32string& text,
                std::size_t& consumed) {
  text.clear();
  text.reserve(bytes.size());
  // Naming the byte order keeps iconv from putting a byte order mark before the text, and matches
  // what TakeCharacters assembles.
  iconv_t cd = iconv_open("UTF-32LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    consumed = 0;
    return false;
  }
  consumed = ConvertPrefix(cd, bytes, text);
  iconv_close(cd);
  return consumed == bytes.size();
}

std::u32string DecodeUtf8Lossy(std::string_view bytes, int& replaced) {
  std::u32string text;
  replaced = 0;
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  while (!bytes.empty()) {
    std::size_t taken = ConvertPrefix(cd, bytes, text);
    bytes.remove_prefix(taken);
    if (bytes.empty()) break;
    text.push_back(kReplacement);
    ++replaced;
    // Dropping a single byte lets decoding resume at the very next one: E2 82 41 gives two
    // replacements, then A.
    bytes.remove_prefix(1);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return text;
}

// A U+FFFD properly encoded in the input does not count against it, since only failed bytes raise
// `replaced`.
bool IsUtf8(std::string_view bytes) {
  int replaced = 0;
  DecodeUtf8Lossy(bytes, replaced);
  return replaced == 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC, for example, splits into 2, 02 and 2C, giving E2 82 AC.
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8Of(std::u32string_view text) {
  std::string out;
  // A lower bound, exact for pure ASCII; other characters make the string grow.
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace topic_tool
