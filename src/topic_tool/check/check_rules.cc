// The rules of `check` that need no screen: line ends, encodings, counts,
// and the texts of topics and of the topic list.
#include "topic_tool/check/check_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/byte_scan.h"
#include "text/code_page.h"
#include "text/code_page_text.h"
#include "text/text_encoding.h"
#include "text/text_position.h"
#include "text/unicode_text.h"
#include "topic_tool/files/control_bytes.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/field_writer.h"
#include "topics/data_format.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

constexpr int kMenuWidth = 80;

// The data: the bytes before the first end mark, which the reader never
// passes.
std::string_view DataOf(std::string_view bytes) {
  return bytes.substr(0, bytes.find(topics::kEndMark));
}

// The stretches of the quoted fields the reader took, in file order, where
// a line break is part of the text.
std::vector<std::pair<std::size_t, std::size_t>> QuotedStretches(
    std::string_view bytes, const DataFileText& fields) {
  // Firsts and seconds are taken in turn, record by record, which keeps the stretches ascending;
  // CheckLineEnds relies on that to walk them once.
  std::vector<std::pair<std::size_t, std::size_t>> quoted;
  for (std::size_t i = 0; i < fields.seconds.size(); ++i) {
    for (const PlacedText* text : {&fields.firsts[i], &fields.seconds[i]}) {
      // A field can start at the very end of the file, where there is no byte to look at.
      if (text->start < bytes.size() && bytes[text->start] == '"')
        quoted.emplace_back(text->start, text->end);
    }
  }
  return quoted;
}

const char* TopicTextName(bool definition) {
  return definition ? "the definition of term " : "term ";
}

void CheckControlBytes(std::string_view bytes, const PlacedText& text,
                       const std::string& what,
                       std::vector<Finding>& findings) {
  if (!text::HasControlByte(text.Text())) return;
  std::string_view own = bytes.substr(text.start, text.end - text.start);
  ForEachControlByte(text.Text(), [&](std::size_t, unsigned char byte) {
    // The place in the decoded text is not used, since the raw stretch can differ from it, by an
    // opening quote for one. The byte is looked up in the raw stretch instead, and if it is not
    // there the finding falls back to the field's start.
    std::size_t at = own.find(static_cast<char>(byte));
    findings.push_back(
        {.offset = at == std::string_view::npos ? text.start : text.start + at,
         .text = ControlByteWarning(what, byte)});
  });
}

bool AtLineStart(std::string_view bytes, std::size_t offset, bool utf8) {
  // With the mark, the first line starts after it, not at offset 0. This comparison also keeps
  // `offset - 1` from going below the first byte.
  std::size_t first = utf8 ? kUtf8Mark.size() : 0;
  return offset <= first || bytes[offset - 1] == '\n' ||
         bytes[offset - 1] == '\r';
}

void CheckEmpty(std::string_view bytes, const DataFileText& fields,
                const PlacedText& text, const std::string& what,
                std::vector<Finding>& findings) {
  if (!text.Text().empty()) return;
  // An empty field is a blank line only if its CR is the first byte of the line. In "4\r\n\r\n"
  // the field at offset 3 is one; in "a,\r\n" the empty field follows a comma, so it is merely
  // called empty.
  bool blankLine = text.start < bytes.size() && bytes[text.start] == '\r' &&
                   AtLineStart(bytes, text.start, fields.utf8);
  findings.push_back(
      {.offset = text.start,
       .text = blankLine
                   ? "a blank line where " + what +
                         " was expected: the program reads it as an empty "
                         "text, and every field after it one place later"
                   : what + " is empty"});
}

// A text's hash, and whether it holds a control byte, found as it is
// hashed: the texts are read once for both.
struct TextScan {
  std::size_t hash = 0;
  bool control = false;
};

constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Eight bytes of a text: into a lane of the hash, spread by a
// multiplication, and each byte below 20h marked in `controls` (a byte
// that borrows in the subtraction and did not have its top bit set).
inline std::uint64_t Mix(std::uint64_t h, const char* at,
                         std::uint64_t& controls) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  controls |= (word - 0x20 * kOnes) & ~word & (0x80 * kOnes);
  h = (h ^ word) * 0xFF51AFD7ED558CCDu;
  return h ^ (h >> 32);
}

#ifdef __SSE2__
// Sixteen bytes of a text into the two lanes of `sum`: each 64-bit half,
// mixed with its key, multiplied by its own other half, and the bytes
// themselves added too, so that none is lost to a zero product; the key
// moves on a step, so that the same bytes at another place add otherwise.
// Bytes up to 1Fh, those the unsigned maximum leaves 1Fh, are marked in
// `controls`.
inline void Accumulate(__m128i& sum, __m128i& key, const char* at,
                       int& controls) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i kLast = _mm_set1_epi8(0x1F);
  controls |=
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, kLast), kLast));
  __m128i keyed = _mm_xor_si128(bytes, key);
  __m128i product =
      _mm_mul_epu32(keyed, _mm_shuffle_epi32(keyed, _MM_SHUFFLE(0, 3, 0, 1)));
  sum = _mm_add_epi64(
      sum, _mm_add_epi64(product,
                         _mm_shuffle_epi32(bytes, _MM_SHUFFLE(1, 0, 3, 2))));
  key = _mm_add_epi64(key, _mm_set1_epi64x(0x9E3779B97F4A7C15));
}
#endif

// A hash of a whole text: the texts of a large topic are megabytes, and
// the table only needs them spread. Sixteen bytes a step where SSE2 has
// them, then eight bytes a multiplication, then the bytes left.
TextScan ScanText(std::string_view text) {
  const char* at = text.data();
  std::uint64_t controls = 0;
  std::uint64_t h = text.size() * 0x9E3779B97F4A7C15u;
  std::size_t i = 0;
#ifdef __SSE2__
  if (text.size() >= 16) {
    __m128i sum = _mm_set_epi64x(static_cast<long long>(h), 0x165667B19E3779F9);
    __m128i key = _mm_set_epi64x(0x27D4EB2F165667C5, 0x61C8864E7A143579);
    int marks = 0;
    for (; i + 16 <= text.size(); i += 16) Accumulate(sum, key, at + i, marks);
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sum);
    h = (lanes[0] ^ (lanes[0] >> 29)) * 0xC4CEB9FE1A85EC53u + lanes[1];
    controls = static_cast<std::uint64_t>(marks);
  }
#endif
  for (; i + 8 <= text.size(); i += 8) h = Mix(h, at + i, controls);
  bool control = controls != 0;
  for (; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    control |= byte < 0x20;
    h = (h ^ byte) * 0xC4CEB9FE1A85EC53u;
  }
  // Folded, so that the low bits the table takes depend on every byte.
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  return {.hash = static_cast<std::size_t>(h), .control = control};
}

// The texts of one side, the terms or the definitions: those empty or with
// control bytes, and those that appear more than once, each told at its
// later places. True when a text holds a control byte.
bool CheckSide(std::string_view bytes, const DataFileText& fields,
               bool definitions, std::vector<Finding>& findings) {
  const std::vector<PlacedText>& texts =
      definitions ? fields.seconds : fields.firsts;
  // An open table of the first place of each text (from 1; 0 is free),
  // with its hash, so that a text is only compared with those of its hash:
  // made once, since a node per text would cost more than the hashing.
  struct Slot {
    std::uint32_t place = 0;
    std::uint32_t hash = 0;
  };
  std::size_t size = 16;
  while (size < 2 * texts.size()) size *= 2;
  std::vector<Slot> first(size);
  // The texts a few places on, each slot asked for from memory while the
  // texts before it are looked up: a large topic's table is more than the
  // cache holds, and most of the time went waiting for it.
  constexpr std::size_t kAhead = 8;
  TextScan ahead[kAhead];
  auto scanAhead = [&](std::size_t i) {
    if (i >= texts.size()) return;
    ahead[i % kAhead] = ScanText(texts[i].Text());
    __builtin_prefetch(&first[ahead[i % kAhead].hash & (size - 1)]);
  };
  for (std::size_t i = 0; i < kAhead; ++i) scanAhead(i);
  bool controls = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    TextScan scan = ahead[i % kAhead];
    scanAhead(i + kAhead);
    std::string_view text = texts[i].Text();
    controls |= scan.control;
    // Most texts give no finding: their name is made only for one.
    if (text.empty() || scan.control) {
      std::string what = TopicTextName(definitions) + std::to_string(i + 1);
      CheckEmpty(bytes, fields, texts[i], what, findings);
      CheckControlBytes(bytes, texts[i], what, findings);
    }
    if (text.empty()) continue;
    auto tag = static_cast<std::uint32_t>(scan.hash >> 32);
    std::size_t slot = scan.hash & (size - 1);
    while (first[slot].place != 0 &&
           (first[slot].hash != tag ||
            texts[first[slot].place - 1].Text() != text))
      slot = (slot + 1) & (size - 1);
    if (first[slot].place == 0) {
      first[slot] = {.place = static_cast<std::uint32_t>(i + 1), .hash = tag};
      continue;
    }
    std::string earlier = std::to_string(first[slot].place);
    std::string later = std::to_string(i + 1);
    findings.push_back(
        {.offset = texts[i].start,
         .text = definitions
                     ? "terms " + earlier + " and " + later +
                           " have the same definition: a question can show "
                           "it as two identical choices, only one of them "
                           "right"
                     : "term " + later + " is the same as term " + earlier});
  }
  return controls;
}

// Whether an LF in `data` is not the second byte of a CR LF.
bool HasLoneLf(std::string_view data) {
  const char* at = data.data();
  std::size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time, each beside the byte before it.
  for (i = 1; i + 16 <= data.size(); i += 16) {
    __m128i lfs = _mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)),
        _mm_set1_epi8('\n'));
    __m128i crs = _mm_cmpeq_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i - 1)),
        _mm_set1_epi8('\r'));
    if (_mm_movemask_epi8(_mm_andnot_si128(crs, lfs)) != 0) return true;
  }
  if (!data.empty() && data[0] == '\n') return true;
  if (i > data.size()) i = data.size();
#endif
  for (; i < data.size(); ++i) {
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return true;
  }
  return false;
}

// "A. NAME." in the menu, counted as the screen counts it.
int MenuLineColumns(const DataFileText& fields, std::string_view name) {
  // The letter, dots and blank add four columns, so a name of 76 columns just fills a row of 80.
  return text::TextColumns(
      "A. " + std::string(name) + ".",
      fields.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437);
}

}  // namespace

void CheckLineEnds(std::string_view bytes, const DataFileText& fields,
                   std::vector<Finding>& findings) {
  std::string_view data = DataOf(bytes);
  // Nearly every file has none: then no line need be found.
  if (!HasLoneLf(data)) return;
  // Each line end is the byte before a line's start: an LF after a CR is
  // the pair's, any other LF is alone.
  std::vector<std::size_t> counted;
  const std::vector<std::size_t>& starts =
      fields.lineStarts.empty() ? (counted = text::LineStarts(bytes))
                                : fields.lineStarts;
  auto alone = [&](std::size_t start) {
    std::size_t i = start - 1;
    return start > 0 && start <= data.size() && data[i] == '\n' &&
           (i == 0 || data[i - 1] != '\r');
  };
  if (std::none_of(starts.begin(), starts.end(), alone)) return;
  auto quoted = QuotedStretches(bytes, fields);
  auto next = quoted.begin();  // the first stretch that may hold the LF
  std::size_t firstLone = kWholeFile;
  int lone = 0;
  int paired = 0;
  for (std::size_t start : starts) {
    if (start == 0 || start > data.size()) continue;
    if (!alone(start)) {
      ++paired;
      continue;
    }
    std::size_t i = start - 1;
    while (next != quoted.end() && next->second <= i) ++next;
    bool inside = next != quoted.end() && next->first < i;
    if (!inside && lone++ == 0) firstLone = i;
  }
  if (lone == 0) return;
  findings.push_back(
      {.offset = firstLone,
       .text = paired == 0
                   ? "this file's lines end with LF alone; the field reader "
                     "ends a field only at CR LF (or a comma), so it runs "
                     "such lines together: save the file with CR LF line ends"
                   : "this line ends with LF alone (" +
                         CountText(lone, "line of the file does",
                                   "lines of the file do") +
                         ", the others end with CR LF); the field reader runs "
                         "such a line into the next"});
}

void CheckEncoding(std::string_view bytes, bool utf8,
                   std::vector<Finding>& findings) {
  std::string_view data = DataOf(bytes);
  if (utf8) {
    // `utf8` must be true only for bytes that start with the mark: on data shorter than the mark
    // `substr` throws.
    std::string_view text = data.substr(kUtf8Mark.size());
    std::size_t valid = text::ValidUtf8Prefix(text);
    if (valid == text.size()) return;
    char code[8];
    std::snprintf(code, sizeof code, "%02X",
                  static_cast<unsigned char>(text[valid]));
    // `valid` counts from behind the mark, so its length is added back: for the mark, "a" and a
    // stray E9, `valid` is 1 and the offset 4.
    findings.push_back(
        {.offset = kUtf8Mark.size() + valid,
         .text = std::string("byte ") + code +
                 " is not UTF-8: the byte-order mark at the start makes the "
                 "program read this file as UTF-8, and it shows this byte as "
                 "U+FFFD; a code page 437 file must not start with the mark"});
    return;
  }
  std::size_t ascii = text::AsciiPrefix(data);
  // Pure ASCII reads the same either way, and bytes that are not valid UTF-8 are taken to be code
  // page 437. What remains is text such as C3 A9, one character in UTF-8 but two glyphs in code
  // page 437.
  if (ascii == data.size() || !text::IsUtf8(data)) return;
  std::size_t length = 0;
  char32_t c = text::CharacterAt(data, ascii, length);
  findings.push_back(
      {.offset = ascii,
       .text = "this file is UTF-8 without the byte-order mark, so the "
               "program shows " +
               CharacterName(c) + " as the code page 437 glyphs \"" +
               text::Utf8OfCodePage(data.substr(ascii, length)) +
               "\"; to show its characters as they are, start the file with "
               "the mark (printf '\\357\\273\\277' | cat - FILE > NEW, or "
               "an editor's \"UTF-8 with BOM\")"});
}

void CheckUncounted(std::string_view bytes, const DataFileText& fields,
                    const char* records, std::vector<Finding>& findings) {
  if (fields.endMet) return;
  std::string_view data = DataOf(bytes);
  // The length of 5 is given because the set includes a NUL, at which a plain literal would end.
  // Blanks, line ends and NULs after the last record are no further records.
  std::size_t more =
      data.find_first_not_of(std::string_view(" \t\r\n\0", 5), fields.end);
  if (more == std::string_view::npos) return;
  // For a count of 1 the last letter of `records` is dropped, "terms" becoming "term", so callers
  // must pass a plural in -s.
  findings.push_back(
      {.offset = more,
       .text =
           "the count says " + std::to_string(fields.count) + " " +
           (fields.count == 1 ? std::string(records, std::strlen(records) - 1)
                              : std::string(records)) +
           ", and more records follow them from here; the program never "
           "reads them"});
}

void CheckTermCount(const DataFileText& fields,
                    std::vector<Finding>& findings) {
  // Counts below 1 are left out here and give no finding.
  if (fields.count < 1 || fields.count >= kChoices) return;
  findings.push_back({.offset = fields.countStart,
                      .text = FewChoicesText(fields.count, "term", "terms")});
}

bool CheckTopicTexts(std::string_view bytes, const DataFileText& fields,
                     std::vector<Finding>& findings) {
  // Their findings are told in the order of their places, so the terms'
  // may all come before the definitions'.
  bool controls = CheckSide(bytes, fields, false, findings);
  return CheckSide(bytes, fields, true, findings) || controls;
}

void CheckListTexts(std::string_view bytes, const DataFileText& fields,
                    std::vector<Finding>& findings) {
  // Only the first field of each record, the name, is checked; the second is not looked at.
  for (std::size_t i = 0; i < fields.firsts.size(); ++i) {
    const PlacedText& name = fields.firsts[i];
    std::string what = "the name of topic " + std::to_string(i + 1);
    int columns = MenuLineColumns(fields, name.Text());
    if (columns > kMenuWidth) {
      findings.push_back(
          {.offset = name.start,
           .text = what + " makes a menu line of " + std::to_string(columns) +
                   " columns, which runs over the screen's 80 onto the "
                   "next row"});
    }
    CheckControlBytes(bytes, name, what, findings);
  }
  std::string hidden = HiddenTopicsText(fields);
  if (hidden.empty()) return;
  // The index counts from 0, so kMaxTopics itself is the first topic the menu leaves out. It
  // exists only if the list is longer than that, which a text from HiddenTopicsText has to imply.
  findings.push_back(
      {.offset =
           fields.firsts[static_cast<std::size_t>(topics::kMaxTopics)].start,
       .text = hidden});
}

}  // namespace topic_tool
