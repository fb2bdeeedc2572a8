// One review pass over the chosen topic, and its score report.
#pragma once

#include <cstdint>

#include "topics/term_table.h"

namespace review {

// Asks every term of topics::termTable once, then shows the score report and
// waits for a key. REQUIRES: termCount >= 1 and termOrder has termCount entries.
void RunReview(std::int16_t termCount, bool soundOn, bool randomOrder,
               topics::TermOrder& termOrder);

}  // namespace review
