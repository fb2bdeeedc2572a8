// The answers to the command line.
#include "control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace control {
namespace {

TEST(CommandLine, AnswersHelpAndVersionOnly) {
  const struct {
    std::vector<const char*> arguments;
    std::string want;  // "help", the version text, or "" for no answer
  } kCases[] = {
      {{}, ""},
      {{"topics"}, ""},
      {{"--helpme", "-help", "-H", "--Version", "-v"}, ""},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--version"}, "quillory 2.0\n"},
      {{"x", "--version", "--help"}, "quillory 2.0\n"},
      {{"x", "-h", "--version"}, "help"},
  };
  for (const auto& c : kCases) {
    std::vector<const char*> argv = {"quillory"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::optional<std::string> answer =
        CommandLineAnswer(static_cast<int>(argv.size()), argv.data());
    std::string got = !answer                          ? ""
                      : answer->starts_with("Usage: ") ? "help"
                                                       : *answer;
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.arguments);
  }
}

// The help says what the program reads, how it ends, where the examples
// are and which manual pages there are.
TEST(CommandLine, HelpNamesWhatAUserNeeds) {
  const char* argv[] = {"quillory", "--help"};
  std::string help = CommandLineAnswer(2, argv).value();
  for (const char* part :
       {"DATLOC.DAT in the current folder", "80 by 24", "answer q",
        "Closing the\nwindow also ends the program and restores the terminal",
        "/share/quillory/examples && quillory", "quillory(1)",
        "quillory-data(5)"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Every line fits a window of 80 columns (the examples' folder is the
  // build's own).
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    std::string line = help.substr(start, end - start);
    if (line.find("quillory/examples") == std::string::npos) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
}

}  // namespace
}  // namespace control
