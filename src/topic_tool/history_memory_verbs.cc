// missed and due: the cards chosen from what the history keeps per card,
// printed for a person or as tab-separated rows; nothing is written.
// quillory --due and --missed drill them.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "history/day_cards.h"
#include "review/answer_history.h"
#include "text/code_page_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/history_context.h"
#include "topic_tool/history_verbs.h"
#include "topic_tool/visible_text.h"

namespace topic_tool {
namespace {

// The terms each topic file holds now, as the rows spell them: a card whose
// term has gone is no card to drill.
class TermsNow {
 public:
  explicit TermsNow(const Context& context) : context(context) {}

  bool Holds(const Chosen& pick) {
    auto [at, added] = terms.try_emplace(pick.topic);
    if (added) {
      DataFileText text =
          ReadNamedDataFile(context.topics[pick.topic].file, {}, {});
      if (!text.failure) {
        for (const auto& field : text.firsts) {
          at->second.insert(review::EscapedHistoryField(
              text.utf8 ? field.Text() : text::Utf8OfCodePage(field.Text())));
        }
      }
    }
    const HistoryCard& card = context.history.cards[pick.card];
    return at->second.count(std::string(card.rawTerm)) > 0;
  }

 private:
  const Context& context;
  std::map<int, std::unordered_set<std::string>> terms;
};

std::vector<Chosen> StillHeld(const Context& context,
                              const std::vector<Chosen>& chosen) {
  TermsNow now(context);
  std::vector<Chosen> held;
  for (const Chosen& pick : chosen) {
    if (now.Holds(pick)) held.push_back(pick);
  }
  return held;
}

// The cards missed in the last pass of their topic, or in the window of
// days that the rules read with; in the order of the rows that missed them,
// then by topic.
std::vector<Chosen> MissedCards(const Context& context, bool inWindow) {
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::vector<std::pair<std::int32_t, Chosen>> byRow;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    if (listed[history.cards[i].topic] < 0) continue;
    auto card = static_cast<std::int32_t>(i);
    std::int32_t row =
        history::MissedRow(history, card, inWindow, history::kAnyDay);
    if (row >= 0)
      byRow.push_back({row, {listed[history.cards[i].topic], card}});
  }
  std::sort(byRow.begin(), byRow.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Chosen> chosen;
  for (const auto& [row, pick] : byRow) chosen.push_back(pick);
  std::stable_sort(
      chosen.begin(), chosen.end(),
      [](const Chosen& a, const Chosen& b) { return a.topic < b.topic; });
  return chosen;
}

// Term, topic, box and due day, a card a line.
void PrintCards(const Context& context, const std::vector<Chosen>& cards,
                bool tsv, std::FILE* out) {
  int columns = ColumnsOf(out);
  if (tsv) std::fprintf(out, "term\ttopic\tbox\tdue\n");
  for (const Chosen& pick : cards) {
    const HistoryCard& card = context.history.cards[pick.card];
    const Listed& topic = context.topics[pick.topic];
    std::string due = DayText(card.DueDay());
    if (tsv) {
      std::fprintf(out, "%.*s\t%s\t%d\t%s\n",
                   static_cast<int>(card.rawTerm.size()), card.rawTerm.data(),
                   review::EscapedHistoryField(topic.name).c_str(), card.box,
                   due.c_str());
      continue;
    }
    std::string line = VisibleText(UnescapedField(card.rawTerm)) + "  (" +
                       VisibleText(topic.name) + ", box " +
                       std::to_string(card.box) + ", due " + due + ")";
    std::fprintf(out, "%s\n", FitLine(line, columns).c_str());
  }
}

}  // namespace

Exit Missed(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  HistoryRules rules;
  if (options.sinceDays) rules.missedAfter = options.today - *options.sinceDays;
  Context context;
  Diagnostics diagnostics;
  if (!LoadContext(options, rules, context, diagnostics, err))
    return FailWith(diagnostics, err);
  std::vector<Chosen> chosen =
      StillHeld(context, MissedCards(context, options.sinceDays.has_value()));
  if (chosen.empty()) {
    std::fprintf(
        out, "quillory-topic: no card was missed %s\n",
        options.sinceDays
            ? ("in the last " + std::to_string(*options.sinceDays) + " days")
                  .c_str()
            : "in the last pass");
    return Exit::Done;
  }
  PrintCards(context, chosen, options.tsv, out);
  return Exit::Done;
}

Exit Due(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  Diagnostics diagnostics;
  if (!LoadContext(options, {}, context, diagnostics, err))
    return FailWith(diagnostics, err);
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::vector<Chosen> due;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    int topic = listed[card.topic];
    if (topic >= 0 && history::IsDue(card, options.today)) {
      due.push_back({topic, static_cast<std::int32_t>(i)});
    }
  }
  // Most overdue first; among equals, in the order of the list.
  std::stable_sort(due.begin(), due.end(),
                   [&](const Chosen& a, const Chosen& b) {
                     std::int32_t da = history.cards[a.card].DueDay();
                     std::int32_t db = history.cards[b.card].DueDay();
                     return da != db ? da < db : a.topic < b.topic;
                   });
  due = StillHeld(context, due);
  if (due.size() > static_cast<std::size_t>(options.limit))
    due.resize(options.limit);
  if (due.empty()) {
    std::fprintf(out, "quillory-topic: no card is due today\n");
    return Exit::Done;
  }
  PrintCards(context, due, options.tsv, out);
  return Exit::Done;
}

}  // namespace topic_tool
