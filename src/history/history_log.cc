// Reading the history in one sweep over its bytes: a row's fields found in
// place, its topic and card looked up by views into the file, nothing
// copied, and per card only what its box and the verbs need.
#include "history/history_log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include "history/history_row.h"
#include "review/answer_history.h"

namespace history {
namespace {

// A pass ends when its topic rests this long, or when one of its terms
// comes again: each term is asked once a pass.
constexpr std::int64_t kPassGapSeconds = 3600;
constexpr int kWarnedRows = 10;
// A row's bytes beside its folder's: a time in UTC, a one-byte topic and
// term, one digit of tries and of seconds, five tabs and its line end.
constexpr std::size_t kShortestRow = 20 + 4 + 5 + 1;

// Cards written one after another fault a page each time they reach a new
// one: the whole large pages of their room are asked for as such. Only a
// hint; where the system has none nothing changes.
void AskForLargePages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kLargePage = 2 << 20;
  auto from = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t start = (from + kLargePage - 1) / kLargePage * kLargePage;
  std::uintptr_t end = (from + bytes) / kLargePage * kLargePage;
  if (end > start)
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The parse as it goes: the folder wanted, and the topic of the row before,
// which the next row most likely has too.
struct Sweep {
  std::string wantedFolder;
  HistoryRules rules{};
  ViewIndex topicOf{};
  std::int32_t lastTopic = -1;
  DateMemo memo{};
};

// The term of a card, which a topic's index of cards holds by number.
struct TermOf {
  const History& history;
  std::string_view operator()(std::int32_t card) const {
    return history.cards[card].rawTerm;
  }
};

std::int32_t TopicOf(Sweep& sweep, History& history, std::string_view file) {
  if (sweep.lastTopic >= 0 &&
      SameText(history.topics[sweep.lastTopic].rawFile, file))
    return sweep.lastTopic;
  bool added = false;
  std::int32_t topic = FindOrAdd(
      sweep.topicOf, file, static_cast<std::int32_t>(history.topics.size()),
      added, [&](std::int32_t n) { return history.topics[n].rawFile; });
  if (added) history.topics.push_back({.rawFile = file});
  sweep.lastTopic = topic;
  return topic;
}

// The card of the row: among its term's cards the one of its definition, or
// the one no row has given a definition yet, which takes this one.
std::int32_t CardOf(History& history, std::int32_t topic,
                    const HistoryRow& row) {
  bool added = false;
  auto next = static_cast<std::int32_t>(history.cards.size());
  std::int32_t first = FindOrAdd(history.topics[topic].cards, row.term, next,
                                 added, TermOf{history});
  if (added) {
    history.cards.push_back({.topic = topic,
                             .rawTerm = row.term,
                             .rawDefinition = row.definition,
                             .hasDefinition = row.hasDefinition});
    return first;
  }
  if (!row.hasDefinition) return first;
  std::int32_t card = first;
  for (;;) {
    HistoryCard& same = history.cards[card];
    if (!same.hasDefinition) {
      same.rawDefinition = row.definition;
      same.hasDefinition = true;
      return card;
    }
    if (SameText(same.rawDefinition, row.definition)) return card;
    if (same.sameTerm < 0) break;
    card = same.sameTerm;
  }
  history.cards[card].sameTerm = next;
  history.cards.push_back({.topic = topic,
                           .rawTerm = row.term,
                           .rawDefinition = row.definition,
                           .hasDefinition = true});
  return next;
}

// The first answer of a day moves the card's box; the others that day do
// not.
void MoveBox(HistoryCard& card, const HistoryRow& row) {
  bool firstAnswer = card.lastRow < 0;
  if (firstAnswer) card.firstDay = row.day;
  if (!firstAnswer && row.day <= card.lastDay) return;
  card.box = row.tries == 1 ? std::min(card.box + 1, kTopBox) : 1;
  card.boxDay = row.day;
}

// The pass the answer belongs to: the topic's last one, unless the card was
// answered in it already or the topic rested (or the clock went back).
std::int32_t PassOf(History& history, const HistoryRow& row,
                    std::int32_t topicNumber, const HistoryCard& card) {
  HistoryTopic& topic = history.topics[topicNumber];
  std::int32_t pass = topic.passes.empty() ? -1 : topic.passes.back();
  if (pass >= 0 && card.lastPass != pass &&
      row.utc - history.passes[pass].lastTime <= kPassGapSeconds &&
      row.utc >= history.passes[pass].lastTime) {
    return pass;
  }
  pass = static_cast<std::int32_t>(history.passes.size());
  history.passes.push_back({.topic = topicNumber, .day = row.day});
  topic.passes.push_back(pass);
  return pass;
}

void TakeRow(Sweep& sweep, History& history, const HistoryRow& row) {
  if (!SameText(row.folder, sweep.wantedFolder)) return;
  std::int32_t topic = TopicOf(sweep, history, row.topic);
  std::int32_t cardNumber = CardOf(history, topic, row);
  HistoryCard& card = history.cards[cardNumber];
  std::int32_t passNumber = PassOf(history, row, topic, card);
  HistoryPass& pass = history.passes[passNumber];
  pass.lastTime = row.utc;
  // A pass begun before midnight and ended after it was last drilled on
  // the later day.
  history.topics[topic].lastDay = row.day;
  ++pass.terms;
  if (row.tries == 1) ++pass.rightFirst;
  MoveBox(card, row);
  card.lastDay = std::max(card.lastDay, row.day);
  card.lastPass = passNumber;
  card.lastRow = history.rows;
  card.lastTries = row.tries;
  card.misses += row.tries - 1;
  if (row.tries > 1 && card.missedRow < 0 &&
      row.day > sweep.rules.missedAfter) {
    card.missedRow = history.rows;
  }
  ++history.rows;
}

void WarnFuture(History& history, const std::string& shownName, std::FILE* err,
                int line) {
  if (++history.futureRows == 1 && err != nullptr) {
    std::fprintf(err,
                 "%s:%d: warning: rows dated after today are skipped, this "
                 "the first of them\n",
                 shownName.c_str(), line);
  }
}

void WarnBroken(History& history, const std::string& shownName, std::FILE* err,
                int line, const char* why) {
  if (++history.brokenRows <= kWarnedRows && err != nullptr) {
    std::fprintf(err, "%s:%d: warning: a broken row is skipped: %s\n",
                 shownName.c_str(), line, why);
  }
}

}  // namespace

HistoryPlace FindHistory() {
  std::string named = Environment("QUILLORY_HISTORY");
  if (!named.empty()) return {.path = named, .named = true};
  std::string state = Environment("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    state = Environment("HOME") + "/.local/state";
  }
  return {.path = state + "/quillory/history.tsv"};
}

std::int32_t LocalToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string UnescapedField(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      out += raw[i];
      continue;
    }
    char next = raw[++i];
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

std::int32_t HistoryCardOf(const History& history, std::int32_t topic,
                           std::string_view rawTerm,
                           std::string_view rawDefinition) {
  std::int32_t card =
      Find(history.topics[topic].cards, rawTerm, TermOf{history});
  std::int32_t unknown = -1;
  for (; card >= 0; card = history.cards[card].sameTerm) {
    const HistoryCard& same = history.cards[card];
    if (!same.hasDefinition) unknown = card;
    if (same.hasDefinition && SameText(same.rawDefinition, rawDefinition))
      return card;
  }
  return unknown;
}

bool ReadHistoryBytes(const std::string& path, topics::FileBytes& bytes,
                      std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  bool read = topics::ReadFileBytes(fd, bytes);
  close(fd);
  if (!read) {
    *error = std::strerror(bytes.systemError);
    errno = bytes.systemError;
    return false;
  }
  return true;
}

bool ReadHistory(const std::string& path, std::string_view folder,
                 std::FILE* err, HistoryRules rules, History& history,
                 std::string* error) {
  history = History{};
  topics::FileBytes bytes;
  if (!ReadHistoryBytes(path, bytes, error)) return false;
  std::string_view all = bytes.View();
  // The program appends to the file as it is read: a row it was writing
  // then is left for the next reading, not taken for one cut short.
  if (bytes.changed) all = all.substr(0, all.rfind('\n') + 1);
  ParseHistory(all, folder, path, err, rules, history);
  history.bytes = std::move(bytes);
  return true;
}

void ParseHistory(std::string_view all, std::string_view folder,
                  const std::string& shownName, std::FILE* err,
                  HistoryRules rules, History& history) {
  history = History{};
  Sweep sweep{.wantedFolder = review::EscapedHistoryField(folder),
              .rules = rules};
  // No more cards than rows of the folder: room for that many is only
  // address space until a card is written, and the cards are never moved.
  history.cards.reserve(all.size() /
                        (kShortestRow + sweep.wantedFolder.size()));
  AskForLargePages(history.cards.data(),
                   history.cards.capacity() * sizeof(HistoryCard));
  HistoryRow row;
  std::size_t start = 0;
  int number = 0;
  while (start < all.size()) {
    HistoryLine line = FindHistoryLine(all, start);
    start += line.text.size() + 1;
    ++number;
    // A file that went through a system of CR LF line ends reads the same.
    if (!line.text.empty() && line.text.back() == '\r')
      line.text.remove_suffix(1);
    if (number == 1 &&
        (line.text == kHistoryHeader.substr(0, kHistoryHeader.size() - 1) ||
         line.text == kSixFieldHeader.substr(0, kSixFieldHeader.size() - 1)))
      continue;
    if (line.text.empty()) continue;
    const char* broken = ReadHistoryRow(line, sweep.memo, row);
    // A row cut short by a crash has no line end.
    if (broken == nullptr && !line.ended) broken = "it has no line end";
    if (broken != nullptr) {
      WarnBroken(history, shownName, err, number, broken);
      continue;
    }
    if (row.day > rules.today) {
      WarnFuture(history, shownName, err, number);
      continue;
    }
    TakeRow(sweep, history, row);
  }
  if (history.brokenRows > kWarnedRows && err != nullptr) {
    std::fprintf(err, "%s: warning: %d broken rows skipped in all\n",
                 shownName.c_str(), history.brokenRows);
  }
}

}  // namespace history
