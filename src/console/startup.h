// Setting the console up for the machine it runs on, and ending it.
#pragma once

#include "console/program_end.h"

namespace console {

// Chooses the backends for standard input and output and installs the
// console. A console that cannot be set up ends the process here with a
// start-up report and status 1.
void StartConsole();

// The end of every run: report, restore, and the exit status to return.
int FinishConsole(const ProgramEnd& end);

}  // namespace console
