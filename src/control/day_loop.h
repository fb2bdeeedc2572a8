// The passes of --due and --missed: the day's cards instead of the menu.
#pragma once

#include <string>

#include "control/command_line.h"
#include "control/day_cards.h"

namespace control {

// The cards of the first pass, built before the console was set up, and
// what to build the next passes' cards from.
void KeepDay(const DrillRequest& request, const std::string& historyPath,
             DayCards&& day);

// Runs passes of the day's cards until the user quits; R builds them afresh.
// The program ends from inside it.
[[noreturn]] void DayLoop();

}  // namespace control
