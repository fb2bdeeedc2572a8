// Quillory: answers --help and --version, tells a usage error, or sets up
// the console (in the folder -C names) and runs the main loop.
#include <cstdio>

#include "control/command_line.h"
#include "control/main_loop.h"
#include "terminal/history_file.h"
#include "terminal/startup.h"

int main(int argc, char* argv[]) {
  control::CommandLine line = control::ReadCommandLine(argc, argv);
  if (line.answer) {
    // The terminal is not touched: no console is set up for an answer.
    bool written = std::fputs(line.answer->c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
  if (line.usageError) {
    std::fputs(line.usageError->c_str(), stderr);
    return control::kExitUsage;
  }
  if (!terminal::EnterDirectories(line.directories)) return 1;
  terminal::StartConsole();
  terminal::StartHistory();
  return terminal::RunOnConsole(control::MainLoop);
}
