// Which cards a day of drill takes, by what the history keeps per card:
// those due by their box, those never answered, those missed lately. The
// program drills them; the tool lists them.
#pragma once

#include <cstdint>
#include <limits>

#include "history/history_log.h"

namespace history {

inline constexpr int kDueLimit = 50;  // due cards a day, at most
inline constexpr int kNewCards = 10;  // cards never answered, a day

// Whether `card` is due on `today`.
inline bool IsDue(const HistoryCard& card, std::int32_t today) {
  return card.DueDay() <= today;
}

// How many cards had their first answer on `day`: the new cards of that day
// already drilled, so that a second run gives no more.
int NewCardsOn(const History& history, std::int32_t day);

// The row that missed `card`: in the last pass of its topic (since a card is
// asked once a pass, its last answer), when that pass was on `passDay` or
// `passDay` is `kAnyDay`; or, with `inWindow`, the first row that missed it
// after HistoryRules::missedAfter. -1 when it was not missed.
inline constexpr std::int32_t kAnyDay =
    std::numeric_limits<std::int32_t>::min();
std::int32_t MissedRow(const History& history, std::int32_t card, bool inWindow,
                       std::int32_t passDay);

}  // namespace history
