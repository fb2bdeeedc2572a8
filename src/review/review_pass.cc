// RunReview: every term once, then the score report.
#include "review/review_pass.h"

#include <cassert>
#include <string>

#include "console/console.h"
#include "dialogue/prompts.h"
#include "review/random_draw.h"

namespace review {
namespace {

// Positions 1 to termsLeft of termOrder hold the terms not asked yet, in
// file order; each draw takes one out and closes the gap behind it. Term
// loops count in int: a 16-bit counter would wrap, not pass, 32,767.
void AskInRandomOrder(std::int16_t termCount, bool soundOn,
                      topics::TermOrder& termOrder, ReviewTally& tally) {
  for (int i = 1; i <= termCount; ++i) {
    termOrder[i] = static_cast<std::int16_t>(i);
  }
  for (std::int16_t termsLeft = termCount; termsLeft > 0; --termsLeft) {
    std::int16_t position = RandomBetween(1, termsLeft);
    AskTerm(termCount, soundOn, termOrder[position], tally);
    for (std::int16_t j = position; j < termsLeft; ++j) {
      termOrder[j] = termOrder[j + 1];
    }
  }
}

void AskInFileOrder(std::int16_t termCount, bool soundOn, ReviewTally& tally) {
  for (int term = 1; term <= termCount; ++term) {
    AskTerm(termCount, soundOn, static_cast<std::int16_t>(term), tally);
  }
}

}  // namespace

void RunReview(std::int16_t termCount, bool soundOn, bool randomOrder,
               topics::TermOrder& termOrder) {
  ReviewTally tally;
  if (randomOrder) {
    AskInRandomOrder(termCount, soundOn, termOrder, tally);
  } else {
    AskInFileOrder(termCount, soundOn, tally);
  }
  ShowScoreReport(tally);
}

void ShowScoreReport(const ReviewTally& tally) {
  // Counts stop at kCountLimit, so neither the sum nor 100 times the right
  // count leaves 32 bits.
  static_assert(kCountLimit <= INT32_MAX / 100);
  std::int32_t answers = tally.rightCount + tally.wrongCount;
  assert(answers > 0);
  std::int32_t percent = tally.rightCount * 100 / answers;

  dialogue::ShowBanner();
  console::PrintText("You defined");
  console::PrintInteger(answers, false);
  console::PrintLine("terms.");
  console::PrintText("Terms defined incorrectly:");
  console::PrintInteger(tally.wrongCount, true);
  console::PrintText("You defined");
  console::PrintReal(static_cast<float>(percent));
  console::PrintLine("percent correctly.");
  dialogue::AskToProceed();
}

}  // namespace review
