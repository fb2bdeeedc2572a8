// A pass of the day's cards: the two questions, the cards, the score report
// and the question whether to go again, as an ordinary pass has them.
#include "control/day_loop.h"

#include <utility>
#include <vector>

#include "console/console.h"
#include "console/tones.h"
#include "dialogue/prompts.h"
#include "review/card_pass.h"

namespace control {
namespace {

struct Day {
  DrillRequest request;
  std::string historyPath;
  DayCards cards{};
  bool fresh = false;  // the cards are built for the coming pass
};

Day day;

std::vector<review::PassCard> PassCardsOf(DayCards& cards) {
  std::vector<review::PassCard> pass;
  for (const DayCard& card : cards.cards) {
    DayTopic& topic = cards.topics[card.topic];
    pass.push_back({.topic = &topic.terms,
                    .termCount = topic.termCount,
                    .term = card.term,
                    .topicFile = topic.file,
                    .listEncoding = cards.listEncoding});
  }
  return pass;
}

// Nothing left to drill after a pass: said under the banner, then the end.
[[noreturn]] void EndWithoutCards() {
  dialogue::ShowBanner();
  console::PrintLine(NoCardText(day.request, day.cards));
  console::PrintLine("");
  dialogue::AskToProceed();
  console::EndProgram();
}

}  // namespace

void KeepDay(const DrillRequest& request, const std::string& historyPath,
             DayCards&& cards) {
  day = Day{.request = request,
            .historyPath = historyPath,
            .cards = std::move(cards),
            .fresh = true};
}

void DayLoop() {
  for (;;) {
    console::StopAllTones();
    bool soundOn = false;
    bool randomOrder = false;
    dialogue::ShowBanner();
    dialogue::AskSound(soundOn);
    dialogue::ShowBanner();
    dialogue::AskOrder(randomOrder);
    if (!day.fresh) {
      // The screen is the console's now: the history's warnings go nowhere.
      BuildDayCards(day.request, day.historyPath, nullptr, day.cards);
      if (day.cards.cards.empty()) EndWithoutCards();
    }
    day.fresh = false;
    review::RunCardReview(PassCardsOf(day.cards), soundOn, randomOrder);
    bool quitRequested = false;
    dialogue::ShowBanner();
    dialogue::AskRepeat(quitRequested);
    if (quitRequested) console::EndProgram();
  }
}

}  // namespace control
