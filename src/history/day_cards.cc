// The day's cards by the per-card state of one sweep of the rows.
#include "history/day_cards.h"

namespace history {

int NewCardsOn(const History& history, std::int32_t day) {
  int count = 0;
  for (const HistoryCard& card : history.cards) {
    if (card.firstDay == day) ++count;
  }
  return count;
}

std::int32_t MissedRow(const History& history, std::int32_t cardNumber,
                       bool inWindow, std::int32_t passDay) {
  const HistoryCard& card = history.cards[cardNumber];
  if (inWindow) return card.missedRow;
  const std::vector<std::int32_t>& passes = history.topics[card.topic].passes;
  if (card.lastTries < 2 || card.lastPass != passes.back()) return -1;
  if (passDay != kAnyDay && history.passes[card.lastPass].day != passDay)
    return -1;
  return card.lastRow;
}

}  // namespace history
