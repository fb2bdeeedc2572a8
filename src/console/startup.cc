// Start-up and end of the console on this machine.
#include "console/startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include <unistd.h>

#include "console/console.h"
#include "console/speaker.h"
#include "console/stream_backend.h"

namespace console {
namespace {

std::unique_ptr<Backend> backend;
Console theConsole;
// Destroyed before the console: its player thread is joined at exit.
std::unique_ptr<Speaker> speaker;

void RestoreAtExit() {
  if (backend) backend->Restore();
}

// The start-up reports have no location, no prompt and no wait.
[[noreturn]] void StartupFailure(const char* message) {
  std::printf("\r\n%s\r\n", message);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace

void StartConsole() {
  // The break key must not end the program; a reader that goes away must not
  // kill it either.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    backend = MakeStreamBackend(STDIN_FILENO, STDOUT_FILENO);
    speaker = MakeSpeaker(SystemClock());
  } catch (const std::bad_alloc&) {
    StartupFailure("Out of memory");
  }
  if (!backend) StartupFailure("Error during run-time initialization");
  theConsole.backend = backend.get();
  theConsole.clock = &SystemClock();
  theConsole.speaker = speaker.get();
  Install(&theConsole);
  std::atexit(RestoreAtExit);
}

int FinishConsole(const ProgramEnd& end) {
  int status = ShowEnd(end);
  // The player thread ends here rather than among the static destructors.
  theConsole.speaker = nullptr;
  speaker.reset();
  return status;
}

}  // namespace console
