// stats: each listed topic's passes, its share right the first time over
// the last passes, its hardest cards and how many are due, as text for a
// person or as tab-separated rows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "review/answer_history.h"
#include "topic_tool/history_context.h"
#include "topic_tool/history_verbs.h"
#include "topic_tool/sparkline.h"
#include "topic_tool/visible_text.h"

namespace topic_tool {
namespace {

constexpr int kHardest = 5;
constexpr std::size_t kSparkPasses = 20;

// Cards due and the hardest, each topic's, from one sweep over the cards.
struct CardFigures {
  std::vector<std::size_t> due;
  std::vector<std::vector<std::int32_t>> missed;  // the cards missed at all
};

CardFigures CardFiguresOf(const History& history, std::int32_t today) {
  CardFigures figures{
      .due = std::vector<std::size_t>(history.topics.size()),
      .missed = std::vector<std::vector<std::int32_t>>(history.topics.size())};
  for (std::size_t i = 0; i < history.cards.size(); ++i) {
    const HistoryCard& card = history.cards[i];
    if (card.DueDay() <= today) ++figures.due[card.topic];
    if (card.misses > 0)
      figures.missed[card.topic].push_back(static_cast<std::int32_t>(i));
  }
  return figures;
}

struct TopicFigures {
  std::size_t passes = 0;
  std::vector<double> shares;  // of the last passes
  std::vector<int> percents;   // the same, rounded: a half up
  std::int32_t lastDay = 0;
  std::vector<std::string> hard;  // UTF-8, as the cards' terms are
  std::size_t dueCards = 0;
};

std::vector<std::string> HardestOf(const History& history,
                                   std::vector<std::int32_t>& cards) {
  std::size_t shown = std::min<std::size_t>(cards.size(), kHardest);
  // Among cards missed as often, the one answered first comes first.
  std::partial_sort(cards.begin(), cards.begin() + shown, cards.end(),
                    [&](std::int32_t a, std::int32_t b) {
                      std::int64_t ma = history.cards[a].misses;
                      std::int64_t mb = history.cards[b].misses;
                      return ma != mb ? ma > mb : a < b;
                    });
  std::vector<std::string> hard;
  for (std::size_t i = 0; i < shown; ++i) {
    const HistoryCard& card = history.cards[cards[i]];
    hard.push_back(UnescapedField(card.rawTerm) + " (" +
                   std::to_string(card.misses) + " missed)");
  }
  return hard;
}

TopicFigures FiguresOf(const History& history, CardFigures& cards,
                       int historyTopic) {
  TopicFigures figures;
  if (historyTopic < 0) return figures;
  const HistoryTopic& own = history.topics[historyTopic];
  figures.passes = own.passes.size();
  std::size_t from =
      figures.passes > kSparkPasses ? figures.passes - kSparkPasses : 0;
  for (std::size_t p = from; p < figures.passes; ++p) {
    const HistoryPass& pass = history.passes[own.passes[p]];
    figures.shares.push_back(static_cast<double>(pass.rightFirst) / pass.terms);
    // In whole numbers: a share of exactly a half percent more is no float
    // a hair below it.
    figures.percents.push_back(static_cast<int>(
        (200 * std::int64_t{pass.rightFirst} + pass.terms) / (2 * pass.terms)));
  }
  figures.lastDay = own.lastDay;
  figures.hard = HardestOf(history, cards.missed[historyTopic]);
  figures.dueCards = cards.due[historyTopic];
  return figures;
}

void PrintTsv(const Listed& topic, const TopicFigures& figures,
              std::FILE* out) {
  std::string last = figures.passes > 0 ? DayText(figures.lastDay) : "never";
  std::string shareList;
  for (int percent : figures.percents) {
    shareList += (shareList.empty() ? "" : ",") + std::to_string(percent);
  }
  std::string hardList;
  for (const std::string& h : figures.hard) {
    hardList += (hardList.empty() ? "" : "; ") + h;
  }
  std::fprintf(out, "%s\t%s\t%zu\t%s\t%s\t%s\t%s\t%zu\n",
               review::EscapedHistoryField(topic.name).c_str(),
               review::EscapedHistoryField(topic.file).c_str(), figures.passes,
               last.c_str(), shareList.c_str(),
               figures.passes > 0 ? Trend(figures.shares) : "",
               review::EscapedHistoryField(hardList).c_str(), figures.dueCards);
}

bool ColourOn(std::FILE* out) {
  const char* noColour = std::getenv("NO_COLOR");
  return isatty(fileno(out)) && (noColour == nullptr || *noColour == '\0');
}

std::string CardWord(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " card" : " cards");
}

// A term or a name is shown with its control bytes as escapes, so that it
// can neither clear nor move the screen, and every line is cut at the
// terminal's edge rather than wrapped mid-word.
void PrintText(const Listed& topic, const TopicFigures& figures, bool colour,
               int columns, std::FILE* out) {
  const char* bold = colour ? "\x1b[1m" : "";   // Bold.
  const char* plain = colour ? "\x1b[0m" : "";  // Attributes off.
  std::string name = VisibleText(topic.name);
  std::string head =
      FitLine(name + " (" + VisibleText(topic.file) + ")", columns);
  std::size_t bolded = std::min(head.size(), name.size());
  std::fprintf(out, "%s%s%s%s\n", bold, head.substr(0, bolded).c_str(), plain,
               head.substr(bolded).c_str());
  if (figures.passes == 0) {
    std::fprintf(out, "  never drilled\n");
    return;
  }
  std::fprintf(out, "  passes       %zu, the last on %s\n", figures.passes,
               DayText(figures.lastDay).c_str());
  const char* trend = Trend(figures.shares);
  const char* trendColour = !colour                              ? ""
                            : std::strcmp(trend, "rising") == 0  ? "\x1b[32m"
                            : std::strcmp(trend, "falling") == 0 ? "\x1b[31m"
                                                                 : "";
  std::fprintf(out, "  right first  %s %d%%, %s%s%s\n",
               Sparkline(figures.shares).c_str(), figures.percents.back(),
               trendColour, trend, colour ? plain : "");
  std::vector<std::string> hard;
  for (const std::string& h : figures.hard) hard.push_back(VisibleText(h));
  std::string hardest =
      "  hardest      " + (hard.empty() ? "none missed" : Joined(hard));
  std::fprintf(out, "%s\n", FitLine(hardest, columns).c_str());
  std::fprintf(out, "  due today    %s\n", CardWord(figures.dueCards).c_str());
}

}  // namespace

Exit Stats(const MemoryOptions& options, std::FILE* out, std::FILE* err) {
  Context context;
  Diagnostics diagnostics;
  if (!LoadContext(options, {}, context, diagnostics, err))
    return FailWith(diagnostics, err);
  CardFigures cards = CardFiguresOf(context.history, options.today);
  bool colour = !options.tsv && ColourOn(out);
  int columns = ColumnsOf(out);
  if (options.tsv) {
    std::fprintf(
        out, "topic\tfile\tpasses\tlast\tright_first\ttrend\thardest\tdue\n");
  }
  for (const Listed& topic : context.topics) {
    TopicFigures figures =
        FiguresOf(context.history, cards, topic.historyTopic);
    if (options.tsv) {
      PrintTsv(topic, figures, out);
    } else {
      PrintText(topic, figures, colour, columns, out);
    }
  }
  return Exit::Done;
}

}  // namespace topic_tool
