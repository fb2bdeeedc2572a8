// The answers to --help and --version, the folder to drill in, and the
// usage error for anything else.
#include "control/command_line.h"

#include <charconv>
#include <string_view>

#include "console/examples_folder.h"

namespace control {
namespace {

// The Debian package installs under /usr whatever the build's prefix was.
constexpr std::string_view kPackageExamples = "/usr/share/quillory/examples";

constexpr const char* kVersionText = "quillory 2.0\n";

// Shared by the help text and each usage error, so both show the same forms. It ends with a line
// end, which the texts appended after it rely on.
constexpr const char* kUsageLine =
    "Usage: quillory [-C DIR | --directory DIR] [--help | --version]\n"
    "       quillory [-C DIR] --due [--limit N] [--new N] | --missed [--since "
    "DAYS]\n";

// The raw string opens with a line break, which leaves a blank line between the usage lines and
// this text. It closes with one too, so the example command starts on its own line.
constexpr const char* kHelpHead = R"(
A flash-card drill for the terminal. Pick a topic from a lettered menu;
each of its terms is asked with four lettered definitions, and you answer
with a key from A to D. Each pass ends with a score report.

quillory reads the topic list DATLOC.DAT in the current folder, or in DIR
with -C DIR. A window of 80 by 24 is enough; NO_COLOR set drops the colours.

There is no key to leave early (Ctrl+C is an ordinary key): finish the
topic, then answer q at the question after the score report. Closing the
window also ends the program and restores the terminal.

Try the example topics:
)";

constexpr const char* kHelpTail = R"(
With a history kept, --due drills today's cards and --missed those missed.
Manual pages: quillory(1) for the screens, keys and QUILLORY_HISTORY,
quillory-data(5) for the data files, quillory-topic(1) for bringing cards in
and for the figures and cards made from the history of your answers.
)";

std::string HelpText() {
  std::string examples = console::ExamplesFolder();
  std::string text = kUsageLine;
  text += kHelpHead;
  text += "  quillory -C " + examples + "\n";
  // When the examples already sit in the package's folder, a second line would only repeat the
  // first.
  if (examples != kPackageExamples) {
    text += "  (from the Debian package: quillory -C " +
            std::string(kPackageExamples) + ")\n";
  }
  return text + kHelpTail;
}

// `what` comes without a line end or program name; both are added here.
std::string UsageError(const std::string& what) {
  return "quillory: " + what + "\n" + kUsageLine +
         "Try 'quillory --help' for more.\n";
}

// The options of the day's cards, each with its value and the least it
// takes; the drill they belong to.
using DrillCount = int DrillRequest::*;

// One row of the table that ReadDrillOption searches. `least` is inclusive, and `of` is compared
// with the chosen drill only once all arguments are read.
struct DrillOption {
  std::string_view name;
  DrillCount plain;  // or, for --since, null
  int least;
  Drill of;
};

constexpr DrillOption kDrillOptions[] = {
    {"--limit", &DrillRequest::limit, 1, Drill::Due},
    {"--new", &DrillRequest::newCards, 0, Drill::Due},
    {"--since", nullptr, 1, Drill::Missed},
};

// Accepts the text only if all of it is a number: "12x" stops early, an empty text and an
// overflowing one give an error, and "-3" parses but falls below `least`. `value` may have been
// written even when the result is false.
bool ReadNumber(std::string_view text, int least, int& value) {
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() &&
         value >= least;
}

// Reads the drill option at argv[i] (and its value), or returns false when
// it is none; `error` is set when it is one used wrongly.
bool ReadDrillOption(int argc, const char* const* argv, int& i,
                     CommandLine& line, std::vector<Drill>& needs) {
  std::string_view argument = argv[i];
  for (const DrillOption& option : kDrillOptions) {
    std::string_view value;
    if (argument == option.name) {
      if (i + 1 == argc) {
        line.usageError =
            UsageError("option " + std::string(argument) + " needs a number");
        return true;
      }
      // The next argument is taken as the value whatever it looks like, so "--limit --due" is
      // reported as a bad number. Advancing `i` keeps the caller from reading the value again.
      value = argv[++i];
    } else if (argument.starts_with(option.name) &&
               argument.substr(option.name.size()).starts_with("=")) {
      // For "--limit=5" the name has 7 characters, so the value starts at 8: "5". "--limits"
      // matches neither form and ends up as an unknown option.
      value = argument.substr(option.name.size() + 1);
    } else {
      continue;
    }
    int number = 0;
    if (!ReadNumber(value, option.least, number)) {
      line.usageError = UsageError(
          "option " + std::string(option.name) + " takes a whole number from " +
          std::to_string(option.least) + ", not '" + std::string(value) + "'");
      return true;
    }
    if (option.plain) {
      line.drill.*option.plain = number;
    } else {
      line.drill.sinceDays = number;
    }
    // Only noted here, because the drill may be named later, as in "--limit 5 --due".
    needs.push_back(option.of);
    return true;
  }
  if (argument == "--due" || argument == "--missed") {
    Drill kind = argument == "--due" ? Drill::Due : Drill::Missed;
    // Menu counts as no drill chosen yet, and naming the same drill twice is accepted.
    if (line.drill.kind != Drill::Menu && line.drill.kind != kind) {
      line.usageError =
          UsageError("--due and --missed are two drills: give one");
      return true;
    }
    line.drill.kind = kind;
    return true;
  }
  return false;
}

// An option of one drill given without it.
void CheckDrillNeeds(const std::vector<Drill>& needs, CommandLine& line) {
  // With neither drill chosen the kind matches no need, so "--limit 5" alone fails too. The first
  // mismatch is the one reported.
  for (Drill need : needs) {
    if (need != line.drill.kind) {
      line.usageError =
          UsageError(need == Drill::Due ? "--limit and --new go with --due"
                                        : "--since goes with --missed");
      return;
    }
  }
}

}  // namespace

// Reads from left to right and stops at the first answer or error: "--limit 5 --help" still gives
// the help, while "--bad --help" gives the error.
CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool options = true;
  std::vector<Drill> needs;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (options && (argument == "--help" || argument == "-h")) {
      line.answer = HelpText();
      return line;
    }
    if (options && argument == "--version") {
      line.answer = kVersionText;
      return line;
    }
    if (options && argument == "--") {
      // From here on every argument falls through to the unexpected argument error, even one that
      // looks like an option.
      options = false;
      continue;
    }
    if (options && (argument == "-C" || argument == "--directory")) {
      if (i + 1 == argc) {
        line.usageError =
            UsageError("option " + std::string(argument) + " needs a folder");
        return line;
      }
      line.directories.emplace_back(argv[++i]);
      continue;
    }
    if (options && argument.starts_with("--directory=")) {
      // 12 is the length of "--directory=". Folders are collected in the order given, whichever
      // spelling is used.
      line.directories.emplace_back(argument.substr(12));
      continue;
    }
    // The bare "-C" was handled above, so at least one character follows: "-Cdecks" gives "decks".
    if (options && argument.starts_with("-C")) {
      line.directories.emplace_back(argument.substr(2));
      continue;
    }
    if (options && ReadDrillOption(argc, argv, i, line, needs)) {
      // True from ReadDrillOption means only that the option was recognised; a misuse shows in
      // `usageError`.
      if (line.usageError) return line;
      continue;
    }
    // A lone "-" is not taken as an option and is reported as an unexpected argument.
    if (options && argument.size() > 1 && argument[0] == '-') {
      line.usageError =
          UsageError("unknown option '" + std::string(argument) + "'");
      return line;
    }
    // The topic list is found in the folder, never named: a folder given
    // without -C is the likely meaning.
    line.usageError =
        UsageError("unexpected argument '" + std::string(argument) +
                   "' (to drill the topics of a folder: quillory -C " +
                   std::string(argument) + ")");
    return line;
  }
  CheckDrillNeeds(needs, line);
  return line;
}

// Passes on only the help or version text; a usage error is dropped, so a wrong command line gives
// no answer here.
std::optional<std::string> CommandLineAnswer(int argc,
                                             const char* const* argv) {
  return ReadCommandLine(argc, argv).answer;
}

}  // namespace control
