// The fields found with one scan for their tabs; the date of a row, which
// its neighbours mostly share, worked out once for them; the common forms
// of the figures read digit by digit, any other form by std::from_chars.
#include "topic_tool/history/history_row.h"

#include <charconv>
#include <chrono>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace topic_tool {
namespace {

constexpr int kFields = 6;

// Where the tabs of `line` are, the first kFields of them; returns how many
// were found, up to kFields.
int FindTabs(std::string_view line, std::size_t after,
             const char* tabs[kFields]) {
  const char* at = line.data();
  const char* end = at + line.size();
  int found = 0;
#ifdef __SSE2__
  for (; at < end && static_cast<std::size_t>(end - at) + after >= 16;
       at += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'))));
    if (end - at < 16) mask &= (1u << (end - at)) - 1;
    for (; mask != 0; mask &= mask - 1) {
      tabs[found++] = at + __builtin_ctz(mask);
      if (found == kFields) return found;
    }
  }
#endif
  for (; at < end; ++at) {
    if (*at != '\t') continue;
    tabs[found++] = at;
    if (found == kFields) return found;
  }
  return found;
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

bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// A number of 0 or more. Digits with at most one point between them, and
// few enough to stay far from the float's limit, always are one.
bool SecondsRead(std::string_view text) {
  std::size_t point = text.find('.');
  if (text.size() <= 30 && (point == std::string_view::npos
                                ? AllDigits(text)
                                : AllDigits(text.substr(0, point)) &&
                                      AllDigits(text.substr(point + 1)))) {
    return true;
  }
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

const char* ReadHistoryRow(std::string_view line, std::size_t after,
                           DateMemo& memo, HistoryRow& row) {
  const char* tabs[kFields];
  if (FindTabs(line, after, tabs) != kFields - 1)
    return "it does not have 6 tab-separated fields";
  auto field = [&](int i) {
    const char* from = i == 0 ? line.data() : tabs[i - 1] + 1;
    const char* to = i == kFields - 1 ? line.data() + line.size() : tabs[i];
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
  if (row.topic.empty() || row.term.empty())
    return "its topic or term is empty";
  return nullptr;
}

float SecondsOf(std::string_view text) {
  float seconds = 0;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  return seconds;
}

}  // namespace topic_tool
