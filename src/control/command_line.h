// The command line: --help and --version are answered, and a usage error
// told, before the console is set up; -C DIR names the folder to drill in.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace control {

inline constexpr int kExitUsage = 2;

// What a run drills: a topic of the menu, or the day's cards of the history.
enum class Drill { Menu, Due, Missed };

struct DrillRequest {
  Drill kind = Drill::Menu;
  int limit = 50;                // --due: due cards at most
  int newCards = 10;             // --due: cards never answered, a day
  std::optional<int> sinceDays;  // --missed: the window; none: today's passes
};

struct CommandLine {
  // The text for standard output (--help, --version): the program ends
  // with it, status 0.
  std::optional<std::string> answer;
  // A usage error for standard error: the program ends with it, status 2.
  std::optional<std::string> usageError;
  // The folders of -C and --directory, to change to in turn.
  std::vector<std::string> directories;
  DrillRequest drill;
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// The text to print for the first of --help, -h and --version among the
// arguments, or none when there is none of them (or an error comes first).
std::optional<std::string> CommandLineAnswer(int argc, const char* const* argv);

}  // namespace control
