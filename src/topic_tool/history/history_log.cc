// Reading the history in one sweep over its bytes: fields found with memchr,
// topics and cards looked up by views into the file, nothing copied.
#include "topic_tool/history/history_log.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topic_tool {
namespace {

// A pass ends when its topic rests this long, or when one of its terms
// comes again: each term is asked once a pass.
constexpr std::int64_t kPassGapSeconds = 3600;
// Caps the warnings of one parse; rows past it are still counted and show up in the closing total.
constexpr int kWarnedRows = 10;

// An unset variable comes back as an empty string, so callers treat unset and empty alike; a
// std::string must not be built from a null pointer.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Reads exactly `count` digits from `at` on, without sign or blanks. It does not check the length
// of `text`, so the caller must have made sure that at + count lies within it.
bool Digits(std::string_view text, std::size_t at, std::size_t count,
            int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Counts from 1970-01-01 as day 0, so 1970-01-02 gives 1. The date must exist; ParseTime checks
// that before it calls.
std::int32_t DaysFromCivil(int y, int m, int d) {
  using namespace std::chrono;
  return static_cast<std::int32_t>(sys_days{
      year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
                                       .time_since_epoch()
                                       .count());
}

// "YYYY-MM-DDTHH:MM:SS+HH:MM" (or Z): the UTC seconds and the local day.
bool ParseTime(std::string_view text, std::int64_t& utc, std::int32_t& day) {
  // The two lengths are the form with an offset and the form with Z. Every fixed position read
  // below relies on this check having come first.
  if (text.size() != 25 && text.size() != 20) return false;
  int y, mo, d, h, mi, s;
  if (!Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) ||
      text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != 'T' ||
      !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) ||
      text[16] != ':' || !Digits(text, 17, 2, s)) {
    return false;
  }
  // A second of 60 is let through for leap seconds.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
    return false;
  int offset = 0;
  if (text.size() == 20) {
    if (text[19] != 'Z') return false;
  } else {
    int oh, om;
    if ((text[19] != '+' && text[19] != '-') || !Digits(text, 20, 2, oh) ||
        text[22] != ':' || !Digits(text, 23, 2, om)) {
      return false;
    }
    // East of Greenwich is positive and is subtracted below. For 09:30:15+01:00 the offset is
    // 3600, so 34215 seconds into the day become 30615, which is 08:30:15 UTC.
    offset = (oh * 60 + om) * 60 * (text[19] == '-' ? -1 : 1);
  }
  using namespace std::chrono;
  year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                      std::chrono::day{static_cast<unsigned>(d)}};
  // Turns away days that their month does not have, such as 30 February, which the range check
  // above lets pass.
  if (!date.ok()) return false;
  // The day is the date as written, not the UTC one: 00:30 on the 24th at +01:00 counts for the
  // 24th, though it is still the 23rd in UTC.
  day = DaysFromCivil(y, mo, d);
  utc =
      static_cast<std::int64_t>(day) * 86400 + h * 3600 + mi * 60 + s - offset;
  return true;
}

struct Fields {
  std::string_view at[6];
};

// The first five fields end at a tab and the sixth takes the rest, which must hold no further tab.
// The views point into `line`, so they last only as long as its bytes.
bool SplitRow(std::string_view line, Fields& fields) {
  std::size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const void* tab =
        std::memchr(line.data() + start, '\t', line.size() - start);
    if (tab == nullptr) return false;
    std::size_t end = static_cast<const char*>(tab) - line.data();
    fields.at[i] = line.substr(start, end - start);
    start = end + 1;
  }
  fields.at[5] = line.substr(start);
  return fields.at[5].find('\t') == std::string_view::npos;
}

// Why the row cannot be read, or null when it can.
const char* ReadRow(std::string_view line, Fields& fields, std::int64_t& utc,
                    std::int32_t& day, int& tries, float& seconds) {
  if (!SplitRow(line, fields)) return "it does not have 6 tab-separated fields";
  if (!ParseTime(fields.at[0], utc, day))
    return "its time is not of the form 2026-12-24T09:30:15+01:00";
  std::string_view t = fields.at[4];
  auto [tEnd, tError] = std::from_chars(t.data(), t.data() + t.size(), tries);
  // The number must fill its field: "3x" parses as 3 but leaves the x over, and is refused.
  if (tError != std::errc() || tEnd != t.data() + t.size() || tries < 1)
    return "its tries are not a whole number from 1 on";
  std::string_view s = fields.at[5];
  auto [sEnd, sError] = std::from_chars(s.data(), s.data() + s.size(), seconds);
  // Written as a negated comparison so that a NaN, which from_chars accepts, is refused too.
  if (sError != std::errc() || sEnd != s.data() + s.size() || !(seconds >= 0))
    return "its seconds are not a number of 0 or more";
  if (fields.at[2].empty() || fields.at[3].empty())
    return "its topic or term is empty";
  return nullptr;
}

}  // namespace

HistoryPlace FindHistory() {
  std::string named = Environment("QUILLORY_HISTORY");
  if (!named.empty()) return {.path = named, .named = true};
  std::string state = Environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored like an unset one, so the place never depends on the
  // current folder.
  if (state.empty() || state[0] != '/') {
    state = Environment("HOME") + "/.local/state";
  }
  return {.path = state + "/quillory/history.tsv"};
}

bool ReadHistoryFile(const std::string& path, std::string& bytes,
                     std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat status = {};
  bytes.clear();
  // The size only saves reallocations. The loop below reads until the end of the file, so a file
  // that grows meanwhile, or a failing fstat, does no harm.
  if (fstat(fd, &status) == 0 && status.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  char block[1 << 16];
  for (;;) {
    ssize_t got = read(fd, block, sizeof block);
    // A signal interrupted the read before any byte came; it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.append(block, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

std::int32_t LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0.
  return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string UnescapedField(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    char next = raw[++i];
    // Any other character after a backslash stands for itself, which covers the escaped backslash.
    // Both characters are consumed together, so two backslashes and a t give a backslash and a t,
    // not a tab.
    out += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

std::string DayText(std::int32_t day) {
  using namespace std::chrono;
  year_month_day date{sys_days{days{day}}};
  char text[16];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

int HistoryTopicOf(const History& history, std::string_view file) {
  // The name is escaped once and compared with the raw views, which saves unescaping every topic.
  // The views are not null-terminated, hence the equal sizes first and then a bounded compare.
  std::string wanted = review::EscapedHistoryField(file);
  for (std::size_t i = 0; i < history.topics.size(); ++i) {
    std::string_view raw = history.topics[i].rawFile;
    if (raw.size() == wanted.size() &&
        strncasecmp(raw.data(), wanted.data(), raw.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void ParseHistory(std::string bytes, std::string_view folder,
                  const std::string& shownName, std::FILE* err,
                  History& history) {
  history = History{};
  // The bytes must reach their final place before any view is taken: topics, cards and the map
  // keys below all point into history.bytes.
  history.bytes = std::move(bytes);
  std::string_view all = history.bytes;
  std::string wantedFolder = review::EscapedHistoryField(folder);
  std::unordered_map<std::string_view, std::int32_t> topicOf;
  history.entries.reserve(all.size() / 90);
  Fields fields;
  std::size_t start = 0;
  int line = 0;
  while (start < all.size()) {
    const void* lf = std::memchr(all.data() + start, '\n', all.size() - start);
    std::size_t end = lf == nullptr
                          ? all.size()
                          : static_cast<std::size_t>(
                                static_cast<const char*>(lf) - all.data());
    std::string_view row = all.substr(start, end - start);
    start = end + 1;
    ++line;
    // The header counts only as the first line and is compared without its LF, as `row` has none.
    // A file without a header has its first line read as a row.
    if (line == 1 && row == kHistoryHeader.substr(0, kHistoryHeader.size() - 1))
      continue;
    if (row.empty()) continue;
    std::int64_t utc;
    std::int32_t day;
    int tries;
    float seconds;
    const char* broken = ReadRow(row, fields, utc, day, tries, seconds);
    // A row cut short by a crash has no line end.
    if (broken == nullptr && lf == nullptr) broken = "it has no line end";
    if (broken != nullptr) {
      // Counted even when `err` is null, and before the folder is compared, so broken rows of
      // other folders count too.
      if (++history.brokenRows <= kWarnedRows && err != nullptr) {
        std::fprintf(err, "%s:%d: warning: a broken row is skipped: %s\n",
                     shownName.c_str(), line, broken);
      }
      continue;
    }
    if (fields.at[1] != wantedFolder) continue;
    // The number offered is the index the topic gets if it is new, so the push_back must follow at
    // once to keep map and vector in step. Cards do the same below.
    auto [topicAt, newTopic] = topicOf.try_emplace(
        fields.at[2], static_cast<std::int32_t>(history.topics.size()));
    if (newTopic) history.topics.push_back({.rawFile = fields.at[2]});
    std::int32_t topicNumber = topicAt->second;
    HistoryTopic& topic = history.topics[topicNumber];
    auto [cardAt, newCard] = topic.cards.try_emplace(
        fields.at[3], static_cast<std::int32_t>(history.cards.size()));
    if (newCard) {
      history.cards.push_back({.topic = topicNumber, .rawTerm = fields.at[3]});
    }
    std::int32_t cardNumber = cardAt->second;
    HistoryCard& card = history.cards[cardNumber];
    std::int32_t passNumber = topic.passes.empty() ? -1 : topic.passes.back();
    // A new card has lastPass -1, which equals no pass number. With the last answer at second
    // 1000, one at 4600 still joins the pass and one at 4601 opens another; a time before the last
    // one opens another too.
    if (passNumber < 0 || card.lastPass == passNumber ||
        utc - history.passes[passNumber].lastTime > kPassGapSeconds ||
        utc < history.passes[passNumber].lastTime) {
      passNumber = static_cast<std::int32_t>(history.passes.size());
      history.passes.push_back({.topic = topicNumber, .day = day});
      topic.passes.push_back(passNumber);
    }
    HistoryPass& pass = history.passes[passNumber];
    pass.lastTime = utc;
    // Counts distinct terms, because a term that comes again has already opened a new pass above.
    ++pass.terms;
    if (tries == 1) ++pass.rightFirst;
    // A first-try answer moves the card up one box, up to kTopBox, and any miss sends it back to
    // 1. Tries of 1, 1 and 3 take a new card through boxes 2, 3 and 1 and leave 2 misses.
    card.box = tries == 1 ? std::min(card.box + 1, kTopBox) : 1;
    card.lastDay = day;
    card.lastPass = passNumber;
    card.lastSeconds = seconds;
    card.misses += tries - 1;
    history.entries.push_back({.card = cardNumber,
                               .pass = passNumber,
                               .day = day,
                               .tries = tries,
                               .seconds = seconds});
  }
  if (history.brokenRows > kWarnedRows && err != nullptr) {
    std::fprintf(err, "%s: warning: %d broken rows skipped in all\n",
                 shownName.c_str(), history.brokenRows);
  }
}

}  // namespace topic_tool
