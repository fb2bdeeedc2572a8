// Quillory: answers --help and --version, or sets up the console and runs
// the main loop.
#include <cstdio>

#include "control/command_line.h"
#include "control/main_loop.h"
#include "terminal/startup.h"

int main(int argc, char* argv[]) {
  if (auto answer = control::CommandLineAnswer(argc, argv)) {
    // The terminal is not touched: no console is set up for an answer.
    bool written = std::fputs(answer->c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
  terminal::StartConsole();
  return terminal::RunOnConsole(control::MainLoop);
}
