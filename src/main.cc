// Quillory: answers --help and --version, tells a usage error, or sets up
// the console (in the folder -C names) and runs the main loop, or with --due
// and --missed the passes of the day's cards.
#include <cstdio>
#include <new>
#include <optional>
#include <source_location>
#include <string>
#include <utility>

#include "console/program_end.h"
#include "control/command_line.h"
#include "control/day_cards.h"
#include "control/day_loop.h"
#include "control/main_loop.h"
#include "terminal/history_file.h"
#include "terminal/startup.h"

namespace {

// A file that failed while the day's cards were built, before the console
// was there to report it.
std::optional<console::ProgramEnd> earlyEnd;

void ReportEarlyEnd() { throw *earlyEnd; }

// The day's cards are chosen before the terminal is touched: a day without
// any is one line, and no screen.
int RunDay(const control::DrillRequest& request) {
  std::optional<std::string> history = terminal::EnabledHistory();
  if (!history) {
    std::fputs(
        "quillory: no history of answers is kept, so no card is due or "
        "missed: quillory-topic history on starts one\n",
        stderr);
    return 1;
  }
  control::DayCards day;
  try {
    control::BuildDayCards(request, *history, stderr, day);
  } catch (const console::ProgramEnd& ended) {
    earlyEnd = ended;
  } catch (const std::bad_alloc&) {
    // As the console reports an allocation that failed without a check.
    earlyEnd = console::ProgramEnd{
        .errorNumber = console::kOutOfMemory,
        .where = console::PlaceOf(std::source_location::current())};
  }
  if (!earlyEnd && day.cards.empty()) {
    // The sentence the console would show, as a message of the program.
    std::string text = control::NoCardText(request, day);
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
    std::string line = "quillory: " + text + "\n";
    bool written = std::fputs(line.c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
  }
  control::KeepDay(request, *history, std::move(day));
  terminal::StartConsole();
  terminal::StartHistory();
  return terminal::RunOnConsole(earlyEnd ? ReportEarlyEnd : control::DayLoop);
}

}  // namespace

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
  if (line.drill.kind != control::Drill::Menu) return RunDay(line.drill);
  terminal::StartConsole();
  terminal::StartHistory();
  return terminal::RunOnConsole(control::MainLoop);
}
