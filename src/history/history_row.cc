// The fields found with one scan for their tabs; the date of a row, which
// its neighbours mostly share, worked out once for them; the common forms
// of the figures read digit by digit, any other form by std::from_chars.
#include "history/history_row.h"

#include <charconv>
#include <chrono>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace history {
namespace {

constexpr int kOldFields = 6;
constexpr int kFields = 7;

#ifdef __SSE2__
// Bit i set where byte i at `at` is a TAB, and where it is a line end.
inline void Marks16(const char* at, unsigned& tabs, unsigned& ends) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  tabs = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
  ends = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
}
#endif

// Takes the tabs of `mask` at `at` into `line`, as far as six.
inline void TakeTabs(const char* at, unsigned mask, HistoryLine& line) {
  for (; mask != 0 && line.tabs < kFields; mask &= mask - 1)
    line.tab[line.tabs++] = at + __builtin_ctz(mask);
}

bool Digits(const char* text, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// "YYYY-MM-DD", a day of the calendar.
bool ReadDate(const char* text, std::int32_t& day) {
  int y, mo, d;
  if (!Digits(text, 4, y) || text[4] != '-' || !Digits(text + 5, 2, mo) ||
      text[7] != '-' || !Digits(text + 8, 2, d)) {
    return false;
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31) return false;
  using namespace std::chrono;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                      std::chrono::day{static_cast<unsigned>(d)}};
  if (!date.ok()) return false;
  day = DaysFromCivil(y, mo, d);
  return true;
}

// "YYYY-MM-DDTHH:MM:SS+HH:MM" (or Z): the UTC seconds and the local day.
bool ReadTime(std::string_view text, DateMemo& memo, std::int64_t& utc,
              std::int32_t& day) {
  if (text.size() != 25 && text.size() != 20) return false;
  const char* t = text.data();
  if (!memo.set || std::memcmp(memo.date, t, sizeof memo.date) != 0) {
    if (!ReadDate(t, memo.day)) return false;
    std::memcpy(memo.date, t, sizeof memo.date);
    memo.set = true;
  }
  int h, mi, s;
  if (t[10] != 'T' || !Digits(t + 11, 2, h) || t[13] != ':' ||
      !Digits(t + 14, 2, mi) || t[16] != ':' || !Digits(t + 17, 2, s)) {
    return false;
  }
  if (h > 23 || mi > 59 || s > 60) return false;
  int offset = 0;
  if (text.size() == 20) {
    if (t[19] != 'Z') return false;
  } else {
    int oh, om;
    if ((t[19] != '+' && t[19] != '-') || !Digits(t + 20, 2, oh) ||
        t[22] != ':' || !Digits(t + 23, 2, om)) {
      return false;
    }
    offset = (oh * 60 + om) * 60 * (t[19] == '-' ? -1 : 1);
  }
  day = memo.day;
  utc =
      static_cast<std::int64_t>(day) * 86400 + h * 3600 + mi * 60 + s - offset;
  return true;
}

// A whole number from 1 on.
bool ReadTries(std::string_view text, int& tries) {
  // Up to nine digits cannot overflow.
  if (!text.empty() && text.size() <= 9 &&
      Digits(text.data(), static_cast<int>(text.size()), tries)) {
    return tries >= 1;
  }
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), tries);
  return error == std::errc() && end == text.data() + text.size() && tries >= 1;
}

// Digits, with at most one point between them: always a number of 0 or
// more, and few enough bytes stay far from the float's limit.
bool PlainSeconds(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == 0 || text.size() > 30) return false;
  if (i == text.size()) return true;
  if (text[i] != '.' || ++i == text.size()) return false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i == text.size();
}

// A number of 0 or more.
bool SecondsRead(std::string_view text) {
  if (PlainSeconds(text)) return true;
  float seconds;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds);
  return error == std::errc() && end == text.data() + text.size() &&
         seconds >= 0;
}

}  // namespace

std::int32_t DaysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  return static_cast<std::int32_t>(sys_days{
      year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
                                       .time_since_epoch()
                                       .count());
}

HistoryLine FindHistoryLine(std::string_view bytes, std::size_t from) {
  const char* start = bytes.data() + from;
  const char* at = start;
  const char* end = bytes.data() + bytes.size();
  HistoryLine line;
#ifdef __SSE2__
  for (; end - at >= 16; at += 16) {
    unsigned tabs, ends;
    Marks16(at, tabs, ends);
    if (ends != 0) {
      int lf = __builtin_ctz(ends);
      TakeTabs(at, tabs & ((1u << lf) - 1), line);
      line.text = {start, static_cast<std::size_t>(at + lf - start)};
      line.ended = true;
      return line;
    }
    TakeTabs(at, tabs, line);
  }
#endif
  for (; at < end && *at != '\n'; ++at) {
    if (*at == '\t' && line.tabs < kFields) line.tab[line.tabs++] = at;
  }
  line.text = {start, static_cast<std::size_t>(at - start)};
  line.ended = at < end;
  return line;
}

const char* ReadHistoryRow(const HistoryLine& line, DateMemo& memo,
                           HistoryRow& row) {
  if (line.tabs != kFields - 1 && line.tabs != kOldFields - 1)
    return "it does not have 6 or 7 tab-separated fields";
  const char* begin = line.text.data();
  const char* finish = begin + line.text.size();
  int fields = line.tabs + 1;
  auto field = [&](int i) {
    const char* from = i == 0 ? begin : line.tab[i - 1] + 1;
    const char* to = i == fields - 1 ? finish : line.tab[i];
    return std::string_view(from, static_cast<std::size_t>(to - from));
  };
  if (!ReadTime(field(0), memo, row.utc, row.day))
    return "its time is not of the form 2026-12-24T09:30:15+01:00";
  if (!ReadTries(field(4), row.tries))
    return "its tries are not a whole number from 1 on";
  row.seconds = field(5);
  if (!SecondsRead(row.seconds))
    return "its seconds are not a number of 0 or more";
  row.folder = field(1);
  row.topic = field(2);
  row.term = field(3);
  row.hasDefinition = fields == kFields;
  row.definition = row.hasDefinition ? field(6) : std::string_view();
  if (row.topic.empty() || row.term.empty())
    return "its topic or term is empty";
  return nullptr;
}

float SecondsOf(std::string_view text) {
  float seconds = 0;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  return seconds;
}

}  // namespace history
