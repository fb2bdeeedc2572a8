// Setting the console up for the machine it runs on, and ending it.
#pragma once

#include <string>
#include <vector>

#include "console/program_end.h"

namespace terminal {

// Changes to each folder in turn, as -C asks; false, with the reason on
// standard error, when one cannot be entered.
bool EnterDirectories(const std::vector<std::string>& folders);

// Chooses the backends for standard input and output and installs the
// console. A console that cannot be set up ends the process here with a
// start-up report and status 1.
void StartConsole();

// Runs `program`, which ends only by FatalError or EndProgram, then ends the
// console: the report of a failure, the restore of the terminal. An
// allocation that failed without a check of its own ends as "Out of
// memory". Returns the exit status.
int RunOnConsole(void (*program)());

}  // namespace terminal
