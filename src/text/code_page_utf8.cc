// The table of each byte's UTF-8, made once from text::CharacterOf.
#include "text/code_page_utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "text/byte_scan.h"
#include "text/code_page.h"
#include "text/unicode_text.h"

namespace text {
namespace {

struct Utf8Bytes {
  char bytes[3];  // one fixed-size copy moves any of them
  std::uint8_t length;
  std::uint8_t control;  // 1 for a byte below 20h
};

std::array<Utf8Bytes, 256> MakeTable() {
  std::array<Utf8Bytes, 256> table{};
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    AppendUtf8(utf8, CharacterOf(static_cast<std::uint8_t>(b)));
    std::memcpy(table[b].bytes, utf8.data(), utf8.size());
    table[b].length = static_cast<std::uint8_t>(utf8.size());
    table[b].control = b < 0x20;
  }
  return table;
}

const std::array<Utf8Bytes, 256> kUtf8Of = MakeTable();

}  // namespace

// A copy of three bytes for a character of fewer writes past it, but never
// past the room asked for: after byte i at most 3 * (i + 1) bytes are
// written. Likewise the sixteen bytes stored at once: they come after at
// most 3 * i bytes written for the i read, and i + 16 bytes are still
// there; and a turn that found no byte to look up wrote 16 bytes for the
// 16 it read, so its copy of three lands within the room too.
std::size_t WriteUtf8OfCodePage(std::string_view bytes, char* to,
                                bool& control) {
  unsigned controls = 0;
  const char* from = bytes.data();
  const char* end = from + bytes.size();
  char* start = to;
#ifdef __SSE2__
  // Without a branch on what a block holds, which no predictor guesses
  // where every few words has an accent: each turn copies the block, moves
  // on to its first byte that is not printable ASCII (or past the block),
  // and takes that byte from the table, counting it only if there was one.
  while (end - from >= 16) {
    __m128i block = Load16(from);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    int plain =
        __builtin_ctz(static_cast<unsigned>(UnprintableMask(block)) | 0x10000u);
    from += plain;
    to += plain;
    int other = plain < 16;
    // From the byte before when there is none, which is there to read.
    const Utf8Bytes& c = kUtf8Of[static_cast<std::uint8_t>(from[other - 1])];
    std::memcpy(to, c.bytes, 3);
    to += other * c.length;
    controls |= other & c.control;
    from += other;
  }
#endif
  for (; from < end; ++from) {
    const Utf8Bytes& c = kUtf8Of[static_cast<std::uint8_t>(*from)];
    std::memcpy(to, c.bytes, 3);
    to += c.length;
    controls |= c.control;
  }
  control = controls != 0;
  return static_cast<std::size_t>(to - start);
}

}  // namespace text
