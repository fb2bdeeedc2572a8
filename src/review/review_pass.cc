// The review pass: not built yet, so a pass asks nothing.
#include "review/review_pass.h"

namespace review {

void RunReview(std::int16_t, bool, bool, topics::TermOrder&) {}

}  // namespace review
