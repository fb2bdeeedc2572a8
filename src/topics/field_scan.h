// The search for the byte that ends a run of a field: sixteen bytes at a
// time with SSE2, one at a time without. One pass over a field's bytes, in
// place, is what lets the reader hand out views of them.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace topics {

// The first byte in [from, end) that is one of `kStops`, or `end`.
template <char... kStops>
inline const char* FindFirstOf(const char* from, const char* end) {
#ifdef __SSE2__
  for (; end - from >= 16; from += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i hits = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kStops)) | ...);
    if (int mask = _mm_movemask_epi8(hits)) return from + __builtin_ctz(mask);
  }
#endif
  while (from < end && ((*from != kStops) && ...)) ++from;
  return from;
}

}  // namespace topics
