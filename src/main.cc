// Quillory: sets up the console and runs the main loop.
#include "console/program_end.h"
#include "console/startup.h"
#include "control/main_loop.h"

int main() {
  console::StartConsole();
  try {
    control::MainLoop();
  } catch (const console::ProgramEnd& end) {
    return console::FinishConsole(end);
  }
}
