// Quillory: sets up the console and runs the main loop.
#include "console/startup.h"
#include "control/main_loop.h"

int main() {
  console::StartConsole();
  return console::RunOnConsole(control::MainLoop);
}
