// missed and due: the cards chosen from what the history keeps per card,
// and the topic of them written.
#include <algorithm>
#include <set>

#include "topic_tool/history_context.h"
#include "topic_tool/history_verbs.h"

namespace topic_tool {
namespace {

std::string DefaultMissedName(const Context& context,
                              const std::vector<Chosen>& chosen) {
  std::vector<std::string> names;
  std::set<int> seen;
  for (const Chosen& c : chosen) {
    if (seen.insert(c.topic).second)
      names.push_back(context.topics[c.topic].name);
  }
  return "Missed: " + Joined(names);
}

// The cards missed in the last pass of their topic (its last answer, since
// a card is asked once a pass), or in the window of days that the rules
// read with; in the order of the rows that missed them, then by topic.
std::vector<Chosen> MissedCards(const Context& context, bool inWindow) {
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::vector<std::pair<std::int32_t, Chosen>> byRow;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    if (listed[card.topic] < 0) continue;
    const std::vector<std::int32_t>& passes = history.topics[card.topic].passes;
    std::int32_t row = -1;
    if (inWindow) {
      row = card.missedRow;
    } else if (card.lastTries >= 2 && card.lastPass == passes.back()) {
      row = card.lastRow;
    }
    if (row >= 0)
      byRow.push_back(
          {row, {listed[card.topic], static_cast<std::int32_t>(i)}});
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

}  // namespace

int Missed(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  HistoryRules rules;
  if (options.sinceDays) rules.missedAfter = options.today - *options.sinceDays;
  Context context;
  if (!LoadContext(options, rules, context, err)) return kExitFailed;
  std::vector<Chosen> chosen =
      MissedCards(context, options.sinceDays.has_value());
  if (chosen.empty()) {
    std::fprintf(
        out, "quillory-topic: no card was missed %s: nothing is written\n",
        options.sinceDays
            ? ("in the last " + std::to_string(*options.sinceDays) + " days")
                  .c_str()
            : "in the last pass");
    return kExitDone;
  }
  std::string name =
      options.name.empty() ? DefaultMissedName(context, chosen) : options.name;
  return WriteTopic(context, chosen, SlowestOf(context, chosen), name, "missed",
                    out, err);
}

int Due(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  if (!LoadContext(options, {}, context, err)) return kExitFailed;
  const History& history = context.history;
  std::vector<int> listed = ListedOfHistoryTopic(context);
  std::vector<Chosen> due;
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    int topic = listed[card.topic];
    if (topic >= 0 && card.DueDay() <= options.today) {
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
  if (due.size() > static_cast<std::size_t>(options.limit))
    due.resize(options.limit);
  if (due.empty()) {
    std::fprintf(out,
                 "quillory-topic: no card is due today: nothing is written\n");
    return kExitDone;
  }
  std::string name = options.name.empty() ? "Due today" : options.name;
  return WriteTopic(context, due, SlowestOf(context, due), name, "due", out,
                    err);
}

}  // namespace topic_tool
