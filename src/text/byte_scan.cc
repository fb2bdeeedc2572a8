// The search for one of three bytes.
#include "text/byte_scan.h"

namespace text {

const char* FindAnyOf(const char* from, const char* end, char a, char b,
                      char c) {
#ifdef __SSE2__
  __m128i as = _mm_set1_epi8(a);
  __m128i bs = _mm_set1_epi8(b);
  __m128i cs = _mm_set1_epi8(c);
  // Only whole blocks are loaded, so nothing past `end` is read; the loop below takes the last 0
  // to 15 bytes.
  for (; end - from >= 16; from += 16) {
    __m128i bytes = Load16(from);
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, as), _mm_cmpeq_epi8(bytes, bs)),
        _mm_cmpeq_epi8(bytes, cs));
    // Bit i stands for byte i, so the lowest set bit is the first hit: mask 1010 binary gives from
    // + 1.
    if (int mask = _mm_movemask_epi8(hits)) return from + __builtin_ctz(mask);
  }
#endif
  while (from < end && *from != a && *from != b && *from != c) ++from;
  return from;
}

}  // namespace text
