// The answers to --help and --version.
#include "control/command_line.h"

#include <string_view>

// Where the build installs the examples; CMake says so.
#ifndef QUILLORY_EXAMPLES_DIR
#define QUILLORY_EXAMPLES_DIR "/usr/local/share/quillory/examples"
#endif

namespace control {
namespace {

// The Debian package installs under /usr whatever the build's prefix was.
constexpr std::string_view kPackageExamples = "/usr/share/quillory/examples";

constexpr const char* kVersionText = "quillory 2.0\n";

constexpr const char* kHelpHead = R"(Usage: quillory [--help | --version]

A flash-card drill for the terminal. Pick a topic from a lettered menu;
each of its terms is asked with four lettered definitions, and you answer
with a key from A to D. Each pass ends with a score report.

quillory reads the topic list DATLOC.DAT in the current folder, so run it
in the folder that holds your topics. A window of 80 by 24 is enough.

There is no key to leave early (Ctrl+C is an ordinary key): finish the
topic, then answer q at the question after the score report. Closing the
window also ends the program and restores the terminal.

Try the example topics:
)";

constexpr const char* kHelpTail = R"(
Manual pages: quillory(1) for the screens and keys, quillory-data(5) for
the data files, quillory-topic(1) for bringing cards in from spreadsheets
and other programs. Other arguments are ignored.
)";

std::string HelpText() {
  std::string examples = QUILLORY_EXAMPLES_DIR;
  std::string text = kHelpHead;
  text += "  cd " + examples + " && quillory\n";
  if (examples != kPackageExamples) {
    text += "  (from the Debian package: cd " + std::string(kPackageExamples) +
            " && quillory)\n";
  }
  return text + kHelpTail;
}

}  // namespace

std::optional<std::string> CommandLineAnswer(int argc,
                                             const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return HelpText();
    if (argument == "--version") return kVersionText;
  }
  return std::nullopt;
}

}  // namespace control
