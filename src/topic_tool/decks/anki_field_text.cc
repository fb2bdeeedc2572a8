// A note field's text: most fields of a package hold no markup at all, and
// are taken as they are without the HTML parser, which would leave them
// the same.
#include <cstring>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/unicode_text.h"
#include "topic_tool/decks/anki_package.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/html_text.h"

namespace topic_tool {
namespace {

constexpr std::string_view kSound = "[sound:";

// What the byte at `at` starts that only the parser's cleaning gives:
// markup, an entity, a control byte, a run of blanks, a no-break space or a
// sound reference.
bool NeedsCleaning(std::string_view field, std::size_t at) {
  unsigned char c = static_cast<unsigned char>(field[at]);
  std::string_view rest = field.substr(at);
  return c < 0x20 || c == '<' || c == '&' || rest.starts_with("  ") ||
         rest.starts_with("\xC2\xA0") || rest.starts_with(kSound);
}

#ifdef __SSE2__
// Bit i set where byte i of the 16 at `at` may start what needs cleaning:
// the bytes below 20h, '<', '&', '[', a blank before a blank, and C2h, the
// lead byte of a no-break space. `high` gathers the bytes from 80h up.
// REQUIRES: 17 bytes readable at `at`.
int SuspectMask(const char* at, int& high) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  __m128i blank = _mm_set1_epi8(' ');
  __m128i control =
      _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  __m128i marks =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))),
                   _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')),
                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\xC2'))));
  __m128i blanks =
      _mm_and_si128(_mm_cmpeq_epi8(bytes, blank), _mm_cmpeq_epi8(next, blank));
  high |= _mm_movemask_epi8(bytes);
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, marks), blanks));
}

// Whether any byte the mask marks, of the 16 from `from`, starts what needs
// cleaning.
bool AnyNeedsCleaning(std::string_view field, std::size_t from, int mask) {
  for (; mask != 0; mask &= mask - 1) {
    if (NeedsCleaning(field,
                      from + static_cast<std::size_t>(__builtin_ctz(mask))))
      return true;
  }
  return false;
}
#endif

}  // namespace

bool IsPlainField(std::string_view field) {
#ifdef __SSE2__
  int high = 0;
  std::size_t i = 0;
  for (; i + 17 <= field.size(); i += 16) {
    if (AnyNeedsCleaning(field, i, SuspectMask(field.data() + i, high)))
      return false;
  }
  // The rest, at most 16 bytes, padded with a letter that marks nothing.
  char padded[32];
  std::memset(padded, 'a', sizeof padded);
  std::size_t rest = field.size() - i;
  std::memcpy(padded, field.data() + i, rest);
  int mask = SuspectMask(padded, high) & ((1 << rest) - 1);
  if (AnyNeedsCleaning(field, i, mask)) return false;
  return (high & 0xFFFF) == 0 || text::IsUtf8(field);
#else
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (NeedsCleaning(field, i)) return false;
  }
  return text::IsUtf8(field);
#endif
}

std::string PackageFieldText(std::string_view field) {
  if (IsPlainField(field)) return std::string(TrimBlanks(field));
  return CleanText(HtmlText(field));
}

}  // namespace topic_tool
