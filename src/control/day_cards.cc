// Choosing the day's cards: each topic's terms matched against the cards of
// the history by term and definition as the rows spell them; the due ones
// by their day, the new ones in list and file order.
#include "control/day_cards.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "history/day_cards.h"
#include "history/history_log.h"
#include "history/view_index.h"
#include "review/answer_history.h"
#include "text/byte_scan.h"
#include "text/code_page_text.h"
#include "topics/data_file.h"
#include "topics/topic_list.h"

namespace control {
namespace {

constexpr std::size_t kMaxDayCards = 32'767;
constexpr int kLookAhead = 8;

// A topic of the list: its file name, and where the list gave it.
struct ListedTopic {
  std::string file;
  std::string place{};  // "LIST:LINE", for the words of a failure
};

struct List {
  std::vector<ListedTopic> topics{};
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
};

// Every record of the list, not only the menu's first eighteen.
List ReadWholeList() {
  topics::DataFile file;
  topics::OpenDataFile(file, ".\\DATLOC.DAT");
  std::int16_t count = topics::ReadIntegerField(file, topics::kCountOfTopics);
  if (count < 1) console::FatalError(console::kSubscriptOutOfRange);
  List list;
  for (int i = 1; i <= count; ++i) {
    topics::ReadTextField(file, {topics::FieldRole::TopicName, i});
    ListedTopic topic{
        .file = topics::ReadTextField(file, {topics::FieldRole::TopicFile, i})};
    std::optional<text::TextPosition> at =
        topics::PositionAt(file, topics::FieldStart(file));
    topic.place = topics::ShownName(file) +
                  (at ? ":" + std::to_string(at->line) : std::string());
    list.topics.push_back(std::move(topic));
  }
  list.encoding = file.encoding;
  topics::CloseDataFile(file);
  return list;
}

// A file name as the file system of the list is searched: in any letter
// case.
std::string FoldedName(std::string_view file) {
  std::string folded(file);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

std::string Utf8Of(std::string_view bytes, text::TextEncoding encoding) {
  if (encoding == text::TextEncoding::Utf8) return std::string(bytes);
  return text::Utf8OfCodePage(bytes);
}

// As a row spells the text: printable ASCII without a backslash, as most
// terms are, stands as it is in either encoding and is not copied.
std::string_view RowText(std::string_view bytes, text::TextEncoding encoding,
                         std::string& made) {
  if (text::IsPrintableAsciiText(bytes) &&
      bytes.find('\\') == std::string_view::npos)
    return bytes;
  made = review::EscapedHistoryField(Utf8Of(bytes, encoding));
  return made;
}

// The topic's terms, read as a pass reads them.
DayTopic LoadTopic(const ListedTopic& listed, text::TextEncoding encoding,
                   int number) {
  topics::DataFile file;
  // As the menu names a topic, and by its number past the menu's letters.
  std::string who = number <= topics::kMaxTopics
                        ? std::string(1, static_cast<char>(64 + number))
                        : std::to_string(number);
  topics::NameSource namedBy{
      .place = listed.place, .who = "topic " + who, .encoding = encoding};
  topics::OpenDataFile(file, ".\\" + listed.file, namedBy);
  DayTopic topic{.file = listed.file};
  topics::termTable = topics::TermTable{};
  topic.termCount = topics::ReadIntegerField(file, topics::kCountOfTerms);
  topics::termTable.terms = topics::MakeViewTable(topic.termCount, file);
  topics::termTable.definitions = topics::MakeViewTable(topic.termCount);
  topics::LoadTerms(file, topic.termCount);
  topics::CloseDataFile(file);
  topic.terms = std::move(topics::termTable);
  topics::termTable = topics::TermTable{};
  return topic;
}

// The history's card of term `term` of `topic`, or -1 when never answered.
std::int32_t CardOfTerm(const history::History& history, int historyTopic,
                        const DayTopic& topic, int term) {
  if (historyTopic < 0) return -1;
  const topics::TermTable& table = topic.terms;
  std::string termMade, definitionMade;
  return history::HistoryCardOf(
      history, historyTopic,
      RowText(table.terms[term], table.encoding, termMade),
      RowText(table.definitions[term], table.encoding, definitionMade));
}

struct Candidate {
  DayCard card;
  std::int32_t dueDay;
};

// What the sweep of one topic's terms found.
struct Sweep {
  std::vector<Candidate> due;
  std::vector<DayCard> fresh;  // never answered, in file order
  std::int32_t nextDue = -1;
};

void SweepTopic(const DrillRequest& request, const history::History& history,
                int historyTopic, const DayTopic& topic, int topicNumber,
                std::int32_t today, Sweep& sweep, std::size_t freshWanted) {
  const topics::TermTable& table = topic.terms;
  for (int term = 1; term <= topic.termCount; ++term) {
    // The look-up a few terms on is under way while this one is done.
    int ahead = term + kLookAhead;
    if (historyTopic >= 0 && ahead <= topic.termCount)
      history::Prefetch(history.topics[historyTopic].cards, table.terms[ahead]);
    DayCard card{topicNumber, static_cast<std::int16_t>(term)};
    std::int32_t number = CardOfTerm(history, historyTopic, topic, term);
    if (number < 0) {
      if (sweep.fresh.size() < freshWanted) sweep.fresh.push_back(card);
      // Tomorrow brings new cards again, when new cards are asked for.
      if (request.kind == Drill::Due && request.newCards > 0 &&
          (sweep.nextDue < 0 || today + 1 < sweep.nextDue))
        sweep.nextDue = today + 1;
      continue;
    }
    const history::HistoryCard& state = history.cards[number];
    if (request.kind == Drill::Missed) {
      bool window = request.sinceDays.has_value();
      if (history::MissedRow(history, number, window, today) >= 0)
        sweep.due.push_back({card, 0});
      continue;
    }
    if (history::IsDue(state, today)) {
      sweep.due.push_back({card, state.DueDay()});
    } else if (sweep.nextDue < 0 || state.DueDay() < sweep.nextDue) {
      sweep.nextDue = state.DueDay();
    }
  }
}

// The cards of the sweep, the due ones most overdue first and at most the
// limit, then the new ones.
void Choose(const DrillRequest& request, Sweep& sweep, DayCards& day) {
  std::stable_sort(sweep.due.begin(), sweep.due.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.dueDay < b.dueDay;
                   });
  std::size_t limit = request.kind == Drill::Due
                          ? static_cast<std::size_t>(request.limit)
                          : sweep.due.size();
  for (std::size_t i = 0; i < sweep.due.size() && i < limit; ++i)
    day.cards.push_back(sweep.due[i].card);
  day.cards.insert(day.cards.end(), sweep.fresh.begin(), sweep.fresh.end());
  // A pass counts its cards as a topic counts its terms.
  if (day.cards.size() > kMaxDayCards) day.cards.resize(kMaxDayCards);
  day.nextDue = sweep.nextDue;
}

}  // namespace

void BuildDayCards(const DrillRequest& request, const std::string& historyPath,
                   std::FILE* warnings, DayCards& day) {
  day = DayCards{.today = history::LocalToday()};
  List list = ReadWholeList();
  day.listEncoding = list.encoding;
  history::History history;
  std::string error;
  history::HistoryRules rules{.today = day.today};
  if (request.sinceDays) rules.missedAfter = day.today - *request.sinceDays;
  std::error_code failed;
  std::string folder = std::filesystem::current_path(failed).string();
  if (!history::ReadHistory(historyPath, folder, warnings, rules, history,
                            &error)) {
    // A history not made yet has no rows; one that cannot be read is said,
    // and its cards are new ones today.
    if (errno != ENOENT && warnings != nullptr) {
      std::fprintf(warnings,
                   "quillory: warning: the history %s cannot be read: %s\n",
                   historyPath.c_str(), error.c_str());
    }
    history = history::History{};
  }
  std::size_t freshLeft = 0;
  if (request.kind == Drill::Due) {
    int drilled = history::NewCardsOn(history, day.today);
    freshLeft =
        static_cast<std::size_t>(std::max(0, request.newCards - drilled));
  }
  Sweep sweep;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < list.topics.size(); ++i) {
    const ListedTopic& listed = list.topics[i];
    // A file the list names twice is one topic: its cards come once.
    if (!seen.insert(FoldedName(listed.file)).second) continue;
    int historyTopic =
        history::HistoryTopicOf(history, Utf8Of(listed.file, list.encoding));
    std::size_t freshBefore = sweep.fresh.size();
    if (historyTopic < 0 && freshBefore >= freshLeft) {
      // Its cards are new ones for another day.
      if (request.kind == Drill::Due && request.newCards > 0 &&
          (sweep.nextDue < 0 || day.today + 1 < sweep.nextDue))
        sweep.nextDue = day.today + 1;
      continue;
    }
    auto number = static_cast<int>(day.topics.size());
    day.topics.push_back(
        LoadTopic(listed, list.encoding, static_cast<int>(i) + 1));
    std::size_t dueBefore = sweep.due.size();
    SweepTopic(request, history, historyTopic, day.topics.back(), number,
               day.today, sweep, freshLeft);
    // A topic none of whose cards is drilled need not stay in memory.
    if (sweep.due.size() == dueBefore && sweep.fresh.size() == freshBefore)
      day.topics.pop_back();
  }
  Choose(request, sweep, day);
}

std::string NoCardText(const DrillRequest& request, const DayCards& day) {
  if (request.kind == Drill::Missed) {
    return request.sinceDays ? "No card was missed in the last " +
                                   std::to_string(*request.sinceDays) + " days."
                             : "No card was missed in today's passes.";
  }
  if (day.nextDue < 0) return "No card is due today.";
  std::int32_t days = day.nextDue - day.today;
  return "No card is due today; the next is due on " +
         history::DayText(day.nextDue) + " (in " + std::to_string(days) +
         (days == 1 ? " day)." : " days).");
}

}  // namespace control
