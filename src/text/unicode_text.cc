// UTF-8 checked and decoded on the bytes with the one decoder, sixteen bytes
// at a time where they are ASCII or two-byte characters; iconv in one place
// for the rest.
#include "text/unicode_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

#include "text/byte_scan.h"

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Converts as much of `bytes` as it can, handing each block iconv fills to
// `take`; returns the bytes converted.
template <typename Take>
std::size_t ConvertPrefix(iconv_t cd, std::string_view bytes, Take take) {
  // iconv takes a pointer to non-const input, though it only reads the bytes; the cast is there
  // for its signature.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char block[16384];
  for (;;) {
    char* out = block;
    std::size_t outLeft = sizeof block;
    std::size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    // The block is handed over before the result is looked at, because iconv leaves the characters
    // converted ahead of a fault or a full block in it.
    take(block, sizeof block - outLeft);
    // E2BIG means only that the block is full, so the loop goes on with an empty one. Success, a
    // malformed sequence and one cut off at the end all stop it, and the bytes of the last two
    // stay in `inLeft`.
    if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
  }
  return bytes.size() - inLeft;
}

// Opens a converter for this one text and closes it again. An encoding pair iconv does not offer
// gives false with `consumed` 0, even for empty bytes, so `consumed` is set on both ways out.
template <typename Take>
bool ConvertWhole(const char* to, const char* from, std::string_view bytes,
                  std::size_t& consumed, Take take) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    consumed = 0;
    return false;
  }
  consumed = ConvertPrefix(cd, bytes, take);
  iconv_close(cd);
  return consumed == bytes.size();
}

}  // namespace

bool ConvertToUtf8(const char* from, std::string_view bytes, std::string& text,
                   std::size_t& consumed) {
  // The old contents go first. When the result is false, `text` still holds what was converted
  // before the fault.
  text.clear();
  text.reserve(bytes.size());
  return ConvertWhole(
      "UTF-8", from, bytes, consumed,
      [&](const char* out, std::size_t size) { text.append(out, size); });
}

bool DecodeWith(const char* from, std::string_view bytes, std::u32string& text,
                std::size_t& consumed) {
  text.clear();
  text.reserve(bytes.size());
  // Naming the byte order keeps iconv from writing a byte-order mark and lets the shifts below
  // work alike on any host.
  return ConvertWhole("UTF-32LE", from, bytes, consumed,
                      [&](const char* out, std::size_t size) {
                        const auto* b =
                            reinterpret_cast<const unsigned char*>(out);
                        for (std::size_t i = 0; i + 4 <= size; i += 4) {
                          // Little-endian: the bytes 00 F6 01 00 give F6h << 8 | 01h << 16, which
                          // is U+1F600. The top byte is widened to unsigned first, so that its
                          // shift cannot reach the sign bit of an int.
                          text.push_back(static_cast<char32_t>(
                              b[i] | b[i + 1] << 8 | b[i + 2] << 16 |
                              static_cast<std::uint32_t>(b[i + 3]) << 24));
                        }
                      });
}

std::size_t Utf8Length(std::string_view bytes, std::size_t at) {
  return DecodeUtf8(bytes, at).length;
}

std::size_t ValidUtf8Prefix(std::string_view bytes) {
  std::size_t at = 0;
  for (;;) {
    // The fast scan has to stop at the start of a character, since the decoding below begins
    // exactly there.
    at += AsciiOrTwoBytePrefix(bytes.substr(at));
    if (at == bytes.size()) return at;
    // The sixteen bytes where that stopped, character by character.
    std::size_t stop = std::min(bytes.size(), at + 16);
    // The last character may reach past `stop`: with three-byte characters from 0, `at` goes 15,
    // 18, and the fast scan takes up again at 18. Each round either returns or moves on by at
    // least one character, so the outer loop ends.
    while (at < stop) {
      std::size_t length = Utf8Length(bytes, at);
      if (length == 0) return at;
      at += length;
    }
  }
}

bool IsUtf8(std::string_view bytes) {
  return ValidUtf8Prefix(bytes) == bytes.size();
}

char32_t CharacterAt(std::string_view bytes, std::size_t at,
                     std::size_t& length) {
  Utf8Character c = DecodeUtf8(bytes, at);
  // A malformed byte gets length 1, not 0, so that a caller stepping by `length` moves on.
  length = c.length == 0 ? 1 : c.length;
  return c.length == 0 ? kReplacement : c.code;
}

std::string LossyUtf8(std::string_view bytes, int& replaced) {
  replaced = 0;
  std::size_t valid = ValidUtf8Prefix(bytes);
  std::string text(bytes.substr(0, valid));
  bytes.remove_prefix(valid);
  while (!bytes.empty()) {
    // The byte at the front is known to be bad here, because the valid prefix stopped at it. For
    // E2 82 78 two rounds replace E2 and 82, and the second then copies the x.
    AppendUtf8(text, kReplacement);
    ++replaced;
    bytes.remove_prefix(1);
    valid = ValidUtf8Prefix(bytes);
    text.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
  }
  return text;
}

std::u32string DecodeUtf8Lossy(std::string_view bytes, int& replaced) {
  std::u32string text;
  replaced = 0;
  for (std::size_t at = 0, length = 0; at < bytes.size(); at += length) {
    text.push_back(CharacterAt(bytes, at, length));
    // Counted by the decoder's length and not by looking for U+FFFD, since a well-formed U+FFFD in
    // the input is no replacement.
    replaced += Utf8Length(bytes, at) == 0;
  }
  return text;
}

// Picks the shortest form by range: U+20AC gives E0h | 2, 80h | 02h and 80h | 2Ch, that is E2 82
// AC. REQUIRES: `c` is a Unicode character; surrogates and values past U+10FFFF are not turned
// away here.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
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
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace text
