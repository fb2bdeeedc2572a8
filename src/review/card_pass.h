// A review pass over cards of several topics, as --due and --missed drill
// them: each card asked as a topic's own term, with the choices of its own
// topic, and its row written under that topic.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"
#include "topics/term_table.h"

namespace review {

struct PassCard {
  topics::TermTable* topic;  // its topic's terms
  std::int16_t termCount;
  std::int16_t term;
  std::string_view topicFile;  // as the list names it
  text::TextEncoding listEncoding;
};

// Asks every card once, in random order or in the order given, then shows
// the score report and waits for a key. REQUIRES: at least one card.
void RunCardReview(const std::vector<PassCard>& cards, bool soundOn,
                   bool randomOrder);

}  // namespace review
