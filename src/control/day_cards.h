// The day's cards of --due and --missed: the topic list read whole (past
// the menu's eighteen), the history read once, and each topic with cards to
// drill loaded as a pass loads its topic.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "control/command_line.h"
#include "text/text_encoding.h"
#include "topics/term_table.h"

namespace control {

// A topic some of the day's cards come from, its terms loaded.
struct DayTopic {
  std::string file;  // as the list names it, in the list's encoding
  std::int16_t termCount = 0;
  topics::TermTable terms{};
};

struct DayCard {
  int topic;  // in DayCards::topics
  std::int16_t term;
};

struct DayCards {
  text::TextEncoding listEncoding = text::TextEncoding::CodePage437;
  std::vector<DayTopic> topics{};
  std::vector<DayCard> cards{};  // most overdue first, then the new ones
  std::int32_t today = 0;
  std::int32_t nextDue = -1;  // with no card: the day the next one is due
};

// Reads the list of the current folder, the history at `historyPath` and
// the topics the day's cards come from. A file that fails ends the program
// through FatalError, as a pass's files do; a history that cannot be read
// has no rows. The history's warnings go to `warnings` (null: nowhere, as
// when the console holds the screen).
void BuildDayCards(const DrillRequest& request, const std::string& historyPath,
                   std::FILE* warnings, DayCards& day);

// What to say when there is no card to drill, one sentence.
std::string NoCardText(const DrillRequest& request, const DayCards& day);

}  // namespace control
