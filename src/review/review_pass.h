// One review pass over the chosen topic, and its score report.
#pragma once

#include <cstdint>

#include "review/answer_history.h"
#include "review/question_screen.h"
#include "topics/term_table.h"

namespace review {

// Asks every term of topics::termTable once, in random order or in the order
// of the topic file, then shows the score report and waits for a key.
// REQUIRES: termCount >= 1 and termOrder has termCount entries.
void RunReview(std::int16_t termCount, bool soundOn, bool randomOrder,
               topics::TermOrder& termOrder);

// Under the banner: the answers given, the wrong ones and the percentage
// right (rounded down); then waits for a key. REQUIRES: at least one answer.
void ShowScoreReport(const ReviewTally& tally);

}  // namespace review
