// RunCardReview: the card's topic stands in as the term table for its
// question screens, so that they and their draws are a topic's own.
#include "review/card_pass.h"

#include <utility>

#include "review/answer_history.h"
#include "review/question_screen.h"
#include "review/random_draw.h"
#include "review/review_pass.h"

namespace review {
namespace {

void AskCard(const PassCard& card, bool soundOn, ReviewTally& tally) {
  std::swap(topics::termTable, *card.topic);
  SetHistoryTopic(card.topicFile, card.listEncoding);
  AskTerm(card.termCount, soundOn, card.term, tally);
  std::swap(topics::termTable, *card.topic);
}

}  // namespace

void RunCardReview(const std::vector<PassCard>& cards, bool soundOn,
                   bool randomOrder) {
  ReviewTally tally;
  if (!randomOrder) {
    for (const PassCard& card : cards) AskCard(card, soundOn, tally);
    ShowScoreReport(tally);
    return;
  }
  // As a topic's random order: each draw takes one of the cards left and
  // closes the gap behind it.
  std::vector<std::size_t> left;
  for (std::size_t i = 0; i < cards.size(); ++i) left.push_back(i);
  while (!left.empty()) {
    auto count = static_cast<std::int16_t>(left.size());
    std::int16_t position = RandomBetween(1, count);
    AskCard(cards[left[position - 1]], soundOn, tally);
    left.erase(left.begin() + (position - 1));
  }
  ShowScoreReport(tally);
}

}  // namespace review
