// strcspn for the stop bytes (glibc's runs sixteen bytes a step), and
// sixteen bytes a step with SSE2 (eight without it) for the ranges of ASCII.
#include "topic_tool/byte_scan.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace topic_tool {
namespace {

#ifdef __SSE2__
// Bit i set where byte i of the 16 at `at` is not printable ASCII: the
// signed compare takes the bytes from 80h up for negative.
int UnprintableMask(const char* at) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  __m128i erase = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
  return _mm_movemask_epi8(_mm_or_si128(low, erase));
}

int HighMask(const char* at) {
  return _mm_movemask_epi8(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
#endif

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

std::uint64_t WordAt(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether any byte of `word` is below 20h or above 7Eh. Exact for the word
// as a whole, which is all the callers ask.
bool HasUnprintable(std::uint64_t word) {
  bool below = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
  bool above = ((word + kOnes * 0x01) | word) & kHighBits;
  return below || above;
}

}  // namespace

const char* FindAnyOf(const char* from, const char* end, const char* stops) {
  for (;;) {
    from += std::strcspn(from, stops);
    if (from >= end || *from != '\0') return from;
    ++from;  // a NUL inside the text
  }
}

std::size_t PrintableAsciiPrefix(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    if (int mask = UnprintableMask(text.data() + i))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i + 8 <= text.size() && !HasUnprintable(WordAt(text.data() + i)))
    i += 8;
  while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) ++i;
  return i;
}

std::size_t CopyPrintableAscii(std::string_view text, char* to) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    if (int mask = UnprintableMask(text.data() + i))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < text.size() && text[i] >= 0x20 && text[i] < 0x7F; ++i)
    to[i] = text[i];
  return i;
}

std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    if (int mask = HighMask(text.data() + i))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i + 8 <= text.size() && (WordAt(text.data() + i) & kHighBits) == 0)
    i += 8;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace topic_tool
