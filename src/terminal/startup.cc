// Start-up and end of the console on this machine: the backend for the
// standard streams, the signals, and the restore that every exit route runs.
#include "terminal/startup.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include <fcntl.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include "console/console.h"
#include "sound/speaker.h"
#include "terminal/history_file.h"
#include "terminal/machine_clock.h"
#include "terminal/stream_backend.h"
#include "terminal/terminal_backend.h"

namespace terminal {
namespace {

constexpr const char* kInitializationFailed =
    "Error during run-time initialization";

std::unique_ptr<console::Backend> backend;
console::Console theConsole;
// Destroyed before the console: its player thread is joined at exit.
std::unique_ptr<sound::Speaker> speaker;

// Handlers write the signal's number here; the key wait reads it.
int signalPipe[2] = {-1, -1};
// SIGTERM or SIGHUP, once one has asked the program to end.
volatile std::sig_atomic_t endSignal = 0;

// The standard streams' terminal modes as the program found them.
struct SavedModes {
  bool saved = false;
  termios modes{};
};
SavedModes savedModes[2];

void OnSignal(int number) {
  int keptErrno = errno;
  if (number != SIGWINCH) endSignal = number;
  unsigned char byte = static_cast<unsigned char>(number);
  // The pipe does not block; when it is full the key wait has news already.
  [[maybe_unused]] ssize_t wrote = write(signalPipe[1], &byte, 1);
  errno = keptErrno;
}

// After a crash no library call is safe: the modes go back, and the bytes
// that reset the terminal's attributes and cursor, made in advance.
void OnCrash(int number) {
  for (int fd = 0; fd < 2; ++fd) {
    if (savedModes[fd].saved) tcsetattr(fd, TCSANOW, &savedModes[fd].modes);
  }
  std::string_view reset = TerminalResetBytes();
  [[maybe_unused]] ssize_t wrote =
      write(STDOUT_FILENO, reset.data(), reset.size());
  std::signal(number, SIG_DFL);
  std::raise(number);
}

bool InstallSignals() {
  // The break key must not end the program; a reader that goes away must not
  // kill it either.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;  // file reads elsewhere go on undisturbed
  for (int number : {SIGTERM, SIGHUP, SIGWINCH}) {
    sigaction(number, &action, nullptr);
  }
  action.sa_handler = OnCrash;
  action.sa_flags = SA_RESETHAND;
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(number, &action, nullptr);
  }
  return true;
}

void SaveModes() {
  for (int fd = 0; fd < 2; ++fd) {
    savedModes[fd].saved =
        isatty(fd) && tcgetattr(fd, &savedModes[fd].modes) == 0;
  }
}

// NO_COLOR set and not empty: the terminal's own colours.
bool NoColour() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && *value != '\0';
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 ||
         std::strcmp(codeset, "utf8") == 0;
}

// The terminal backend when the output is a terminal that can place its
// cursor; the stream form otherwise, reading keys raw from a terminal input.
std::unique_ptr<console::Backend> MakeBackend(std::string* error) {
  const char* term = std::getenv("TERM");
  bool inputTerminal = isatty(STDIN_FILENO);
  bool outputTerminal = isatty(STDOUT_FILENO);
  // Dumb terminals (and an unset TERM) send no escape sequences.
  bool smartTerminal =
      term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  bool utf8 = Utf8Locale();
  std::optional<std::string> type;
  if (outputTerminal && smartTerminal)
    type = FindTerminalType(term, STDOUT_FILENO);
  if (type) {
    return MakeTerminalBackend({.type = *type,
                                .inputFd = STDIN_FILENO,
                                .outputFd = STDOUT_FILENO,
                                .wakeFd = signalPipe[0],
                                .decodeKeys = inputTerminal,
                                .utf8 = utf8,
                                .noColour = NoColour()},
                               error);
  }
  return MakeStreamBackend({.inputFd = STDIN_FILENO,
                            .outputFd = STDOUT_FILENO,
                            .wakeFd = signalPipe[0],
                            .rawInput = inputTerminal,
                            .decodeKeys = inputTerminal && smartTerminal,
                            .utf8 = utf8},
                           error);
}

void RestoreAtExit() {
  if (backend) backend->Restore();
}

// The start-up reports have no location, no prompt and no wait. The
// terminal goes back as it was first; the reason, where there is one, goes
// to standard error.
[[noreturn]] void StartupFailure(const char* message,
                                 const std::string& reason) {
  if (backend) backend->Restore();
  std::printf("\r\n%s\r\n", message);
  std::fflush(stdout);
  if (!reason.empty()) std::fprintf(stderr, "quillory: %s\n", reason.c_str());
  std::_Exit(1);
}

// The end of every run: report, restore, and the exit status to return.
// The standard-error line comes once the terminal is restored, so that it
// lands below the report and never on the console's screen.
int FinishConsole(const console::ProgramEnd& end) {
  int status = console::ShowEnd(end);
  std::string line = DiagnosticLine(end);
  if (!line.empty()) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  ReportHistory();
  // The player thread ends here rather than among the static destructors,
  // and never holds the end up: one held by a sound server that does not
  // answer is left behind.
  theConsole.speaker = nullptr;
  bool playerEnded = !speaker || speaker->Stop(sound::kEndWait);
  speaker.reset();
  if (endSignal != 0) {
    // Ended by SIGTERM or SIGHUP, after the normal end: the parent sees the
    // signal.
    int number = endSignal;
    std::signal(number, SIG_DFL);
    std::raise(number);
  }
  if (!playerEnded) {
    // The sound system's teardown at exit could wait on the thread left
    // behind; everything of the program's own is written by now.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace

bool EnterDirectories(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (chdir(folder.c_str()) != 0) {
      std::fprintf(stderr, "quillory: cannot change to %s: %s\n",
                   folder.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

void StartConsole() {
  // The locale's character set decides the glyphs; numbers are read and
  // printed with a decimal point whatever the locale says.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  SaveModes();
  if (!InstallSignals()) {
    StartupFailure(
        kInitializationFailed,
        std::string("cannot make the signal pipe: ") + std::strerror(errno));
  }
  std::string error;
  try {
    backend = MakeBackend(&error);
    if (!backend) StartupFailure(kInitializationFailed, error);
    speaker = sound::MakeSpeaker(SystemClock());
  } catch (const std::bad_alloc&) {
    StartupFailure("Out of memory", "");
  }
  theConsole.backend = backend.get();
  theConsole.clock = &SystemClock();
  theConsole.speaker = speaker.get();
  console::Install(&theConsole);
  std::atexit(RestoreAtExit);
}

int RunOnConsole(void (*program)()) {
  console::ProgramEnd end;
  try {
    program();
  } catch (const console::ProgramEnd& ended) {
    end = ended;
  } catch (const std::bad_alloc&) {
    // Wherever a text or table ran out of memory without a check of its own.
    end = console::ProgramEnd{
        .errorNumber = console::kOutOfMemory,
        .where = console::PlaceOf(std::source_location::current())};
  }
  return FinishConsole(end);
}

}  // namespace terminal
