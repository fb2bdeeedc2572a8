// The answers to --help and --version, the folder to drill in, and the
// usage error for anything else.
#include "control/command_line.h"

#include <string_view>

#include "console/examples_folder.h"

namespace control {
namespace {

// The Debian package installs under /usr whatever the build's prefix was.
constexpr std::string_view kPackageExamples = "/usr/share/quillory/examples";

constexpr const char* kVersionText = "quillory 2.0\n";

constexpr const char* kUsageLine =
    "Usage: quillory [-C DIR | --directory DIR] [--help | --version]\n";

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
Manual pages: quillory(1) for the screens, keys and QUILLORY_HISTORY,
quillory-data(5) for the data files, quillory-topic(1) for bringing cards in
and for the topics and figures made from the history of your answers.
)";

std::string HelpText() {
  std::string examples = console::ExamplesFolder();
  std::string text = kUsageLine;
  text += kHelpHead;
  text += "  quillory -C " + examples + "\n";
  if (examples != kPackageExamples) {
    text += "  (from the Debian package: quillory -C " +
            std::string(kPackageExamples) + ")\n";
  }
  return text + kHelpTail;
}

std::string UsageError(const std::string& what) {
  return "quillory: " + what + "\n" + kUsageLine +
         "Try 'quillory --help' for more.\n";
}

}  // namespace

CommandLine ReadCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool options = true;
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
      line.directories.emplace_back(argument.substr(12));
      continue;
    }
    if (options && argument.starts_with("-C")) {
      line.directories.emplace_back(argument.substr(2));
      continue;
    }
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
  return line;
}

std::optional<std::string> CommandLineAnswer(int argc,
                                             const char* const* argv) {
  return ReadCommandLine(argc, argv).answer;
}

}  // namespace control
