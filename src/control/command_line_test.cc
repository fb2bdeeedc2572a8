// The answers to the command line.
#include "control/command_line.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace control {
namespace {

// Each command line's outcome: "help", the version text, "error: ..." with
// the usage error's first line, or the folders of -C in turn.
TEST(CommandLine, AnswersFoldersAndErrors) {
  // The arguments are taken in order and the first one that settles the outcome wins: `-h` before
  // `--bogus` gives the help, `--bogus` before `--help` the error. `-C` takes the next argument
  // whatever it looks like, so `-C -h` names a folder called `-h`.
  const struct {
    std::vector<const char*> arguments;
    std::string want;
  } kCases[] = {
      {{}, "folders:"},
      {{"--help"}, "help"},
      {{"-h"}, "help"},
      {{"--version"}, "quillory 2.0\n"},
      {{"--version", "--help"}, "quillory 2.0\n"},
      {{"-C", "a", "-h", "--bogus"}, "help"},
      {{"-C", "topics"}, "folders: topics"},
      {{"--directory", "a b", "-Cc", "--directory=d"}, "folders: a b|c|d"},
      {{"-C", "-h"}, "folders: -h"},
      {{"-C"}, "error: quillory: option -C needs a folder"},
      {{"--directory"}, "error: quillory: option --directory needs a folder"},
      {{"--bogus"}, "error: quillory: unknown option '--bogus'"},
      {{"--bogus", "--help"}, "error: quillory: unknown option '--bogus'"},
      {{"-v"}, "error: quillory: unknown option '-v'"},
      {{"--Version"}, "error: quillory: unknown option '--Version'"},
      {{"topics"},
       "error: quillory: unexpected argument 'topics' (to drill the topics "
       "of a folder: quillory -C topics)"},
      {{"--", "-C"},
       "error: quillory: unexpected argument '-C' (to drill the topics of a "
       "folder: quillory -C -C)"},
  };
  for (const auto& c : kCases) {
    // The program's own name goes first, as in the arguments of `main`, so a case without
    // arguments still passes a count of 1. No null pointer ends the list; the count alone bounds
    // it.
    std::vector<const char*> argv = {"quillory"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line =
        ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string got;
    if (line.answer) {
      // The help is known by its first word, which keeps its wording out of the table. Any other
      // answer is compared whole, so the newline after the version counts too.
      got = line.answer->starts_with("Usage: ") ? "help" : *line.answer;
    } else if (line.usageError) {
      // Only the first line is compared here. Were there no newline, `find` would give `npos` and
      // `substr` would keep the whole text.
      got = "error: " + line.usageError->substr(0, line.usageError->find('\n'));
      // The usage follows the error, for standard error.
      EXPECT_NE(line.usageError->find("\nUsage: quillory [-C DIR"),
                std::string::npos);
    } else {
      got = "folders:";
      // A space comes before the first folder and a bar before each later one, so `a b`, `c` and
      // `d` give `folders: a b|c|d` and a folder name with a space stays one name. Without folders
      // nothing follows the colon.
      const char* separator = " ";
      for (const std::string& folder : line.directories) {
        got += separator + folder;
        separator = "|";
      }
    }
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.arguments);
  }
}

// The day's cards: the drill and its numbers, or the usage error.
TEST(CommandLine, DayDrills) {
  // An outcome without an error reads: drill, limit, new cards a day, days of `--since`. `menu 50
  // 10 -` is thus a request with its defaults untouched. The folder of `-C d` is accepted among
  // the other options but does not appear in the outcome.
  const struct {
    std::vector<const char*> arguments;
    std::string want;
  } kCases[] = {
      {{}, "menu 50 10 -"},
      {{"--due"}, "due 50 10 -"},
      {{"--due", "--limit", "5", "--new=0", "-C", "d"}, "due 5 0 -"},
      {{"--limit=7", "--due"}, "due 7 10 -"},
      {{"--missed"}, "missed 50 10 -"},
      {{"--missed", "--since", "3"}, "missed 50 10 3"},
      {{"--due", "--missed"},
       "error: quillory: --due and --missed are two drills: give one"},
      {{"--limit", "5"}, "error: quillory: --limit and --new go with --due"},
      {{"--due", "--since", "2"},
       "error: quillory: --since goes with --missed"},
      {{"--due", "--limit", "0"},
       "error: quillory: option --limit takes a whole number from 1, not "
       "'0'"},
      {{"--due", "--new", "-1"},
       "error: quillory: option --new takes a whole number from 0, not '-1'"},
      {{"--missed", "--since"},
       "error: quillory: option --since needs a number"},
  };
  for (const auto& c : kCases) {
    std::vector<const char*> argv = {"quillory"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line =
        ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string got;
    if (line.usageError) {
      got = "error: " + line.usageError->substr(0, line.usageError->find('\n'));
    } else {
      const DrillRequest& d = line.drill;
      // The dash stands for a window that was not given, which keeps it apart from any number that
      // was.
      got = std::string(d.kind == Drill::Menu  ? "menu"
                        : d.kind == Drill::Due ? "due"
                                               : "missed") +
            " " + std::to_string(d.limit) + " " + std::to_string(d.newCards) +
            " " + (d.sinceDays ? std::to_string(*d.sinceDays) : "-");
    }
    EXPECT_EQ(got, c.want) << testing::PrintToString(c.arguments);
  }
}

// The help says what the program reads, how it ends, where the examples
// are and which manual pages there are.
TEST(CommandLine, HelpNamesWhatAUserNeeds) {
  const char* argv[] = {"quillory", "--help"};
  std::string help = CommandLineAnswer(2, argv).value();
  for (const char* part :
       {"DATLOC.DAT in the current folder", "-C DIR", "NO_COLOR",
        "QUILLORY_HISTORY", "80 by 24", "answer q",
        "Closing the\nwindow also ends the program and restores the terminal",
        "quillory -C " QUILLORY_EXAMPLES_DIR "\n", "quillory(1)",
        "quillory-data(5)"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Every line fits a window of 80 columns (the examples' folder is the
  // build's own).
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    std::string line = help.substr(start, end - start);
    // The line with the examples' folder is left out, as its length depends on where the build
    // stands. The others are measured in bytes.
    if (line.find("quillory -C /") == std::string::npos) {
      EXPECT_LE(line.size(), 79u) << line;
    }
  }
}

}  // namespace
}  // namespace control
