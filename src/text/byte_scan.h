// Searching the bytes of a text sixteen at a time (with SSE2; a byte at a
// time without it): the tool's sources are megabytes, almost all of them
// plain ASCII, and a byte-by-byte loop would cost more than everything else
// the import does. Inline, so that the loops that call them per character
// keep their constants in registers.
#pragma once

#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

// The first byte in [from, end) that is `a`, `b` or `c`, or `end`.
const char* FindAnyOf(const char* from, const char* end, char a, char b,
                      char c);

inline bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

#ifdef __SSE2__
// Bit i set where byte i of `bytes` is not printable ASCII: the signed
// compare takes the bytes from 80h up for negative.
inline int UnprintableMask(__m128i bytes) {
  __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  __m128i erase = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
  return _mm_movemask_epi8(_mm_or_si128(low, erase));
}

inline __m128i Load16(const char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
#endif

// Copies the printable ASCII bytes at the start of `text` to `to` and
// returns how many. REQUIRES: `to` has room for text.size() bytes (some
// bytes after those copied may be written too).
inline std::size_t CopyPrintableAscii(std::string_view text, char* to) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    __m128i bytes = Load16(text.data() + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    if (int mask = UnprintableMask(bytes))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < text.size() && IsPrintableAscii(text[i]); ++i) to[i] = text[i];
  return i;
}

// Whether every byte of `text` is printable ASCII (20h to 7Eh): such a text
// stands for itself in code page 437 and in UTF-8 alike, and needs no
// conversion, character by character, at all.
inline bool IsPrintableAsciiText(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    if (UnprintableMask(Load16(text.data() + i)) != 0) return false;
  }
#endif
  for (; i < text.size(); ++i) {
    if (!IsPrintableAscii(text[i])) return false;
  }
  return true;
}

// Whether `text` holds a byte below 20h, a control byte.
inline bool HasControlByte(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i kLast = _mm_set1_epi8(0x1F);
  for (; i + 16 <= text.size(); i += 16) {
    // The bytes up to 1Fh are those that the unsigned maximum leaves 1Fh.
    __m128i bytes = Load16(text.data() + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, kLast), kLast)))
      return true;
  }
#endif
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x20) return true;
  }
  return false;
}

// How many bytes at the start of `text` are ASCII (below 80h).
inline std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= text.size(); i += 16) {
    if (int mask = _mm_movemask_epi8(Load16(text.data() + i)))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

// How many bytes at the start of `text` are ASCII or well-formed two-byte
// UTF-8 characters (C2h to DFh, then 80h to BFh), the characters of most
// alphabets, checked sixteen bytes at a time. It may stop short of the first
// byte of any other kind, never past it, and always stops at the start of a
// character. It checks a deck before the decoder sees it and pays: taking
// the deck of bench/topic_import_bench.cc character by character through
// text::DecodeUtf8 instead costs three times as long.
inline std::size_t AsciiOrTwoBytePrefix(std::string_view text) {
  std::size_t i = 0;
#ifdef __SSE2__
  // The signed compares take 80h to BFh for -128 to -65, C2h to DFh for -62
  // to -33.
  unsigned carry = 0;  // the block before ended with a lead byte
  for (; i + 16 <= text.size(); i += 16) {
    __m128i bytes = Load16(text.data() + i);
    auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high == 0 && carry == 0) continue;
    auto lead = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                      _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)))));
    auto follow = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
    // Every byte from 80h up is a lead or a continuation, and the
    // continuations are exactly the bytes right after the leads.
    if (high != (lead | follow) || follow != (((lead << 1) | carry) & 0xFFFF))
      break;
    carry = lead >> 15;
  }
  return i - carry;  // a lead whose continuation was not looked at stays out
#else
  return 0;
#endif
}

}  // namespace text
