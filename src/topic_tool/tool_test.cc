/*
 * Runs whole command lines through the tool and checks the exit status, the words on each stream
 * and, in several tests, the bytes of the files left behind. Each test fills a temporary folder
 * with a topic list, DATLOC.DAT, and card files, then enters it with InFolder, because the tool
 * works in the process's current folder. RunTopicTool takes the words after the program's name and
 * gives back the status and both outputs. A malformed command line must end in 2 with the usage
 * after the error, and a well-formed one that fails must end in 1.
 */
#include "topic_tool/tool.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

// The smallest useful list: a count of 1, then a name line and a file line, all ending in CR LF.
// The card file below has the same build, with a count of 4 and two lines for each card.
constexpr const char* kList = "1\r\nBirds\r\nBIRDS.DAT\r\n";
constexpr const char* kBirds =
    "4\r\nRobin\r\nRed breast\r\nHeron\r\nWader\r\nSwift\r\nFast\r\nOwl\r\n"
    "Night\r\n";

// Covers the four spellings of the option. The mixed case -Ca -C b reaches a/b only if the second
// folder is taken from inside the first.
TEST(ToolFolder, EveryFormOfDashCWorksInThatFolderAndOnlyThere) {
  testing_fakes::TempFolder folder;
  folder.Write("a/b/DATLOC.DAT", kList);
  folder.Write("a/b/BIRDS.DAT", kBirds);
  struct {
    std::vector<std::string> words;
    int status;
    std::string err;
  } kCases[] = {
      {{"-C", "a/b", "list", "--format", "tsv"}, 0, ""},
      {{"--directory", "a/b", "list", "--format", "tsv"}, 0, ""},
      {{"--directory=a/b", "list", "--format", "tsv"}, 0, ""},
      {{"-Ca", "-C", "b", "list", "--format", "tsv"}, 0, ""},
      {{"-C", "a/none", "list"},
       1,
       "quillory-topic: error: cannot change to a/none: No such file or "
       "directory\n"},
      {{"-C"}, 2, "quillory-topic: error: option -C needs a folder\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::InFolder in(folder.Path());
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    // The tool's folder is the process's: each case starts from the top.
    const std::string& label = c.words[0];
    EXPECT_EQ(run.status, c.status) << label << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.out.find("BIRDS.DAT"), std::string::npos) << label;
    } else {
      // Only the start is compared, since the usage follows the message when -C has no folder.
      EXPECT_TRUE(run.err.starts_with(c.err)) << label << run.err;
    }
  }
}

// Sets status 2 against status 1. The word 9 has the form of a place, so it gets past the argument
// check and fails only against a list of one topic, with no usage after the message. S is the
// first letter past the menu, and the byte 0xff cannot occur in UTF-8.
TEST(ToolUsage, AMalformedArgumentIsAUsageErrorAndAFailedOneIsNot) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", kList);
  folder.Write("BIRDS.DAT", kBirds);
  testing_fakes::InFolder in(folder.Path());
  struct {
    std::vector<std::string> words;
    int status;
    std::string err;
  } kCases[] = {
      {{"move", "A", "banana"},
       2,
       "quillory-topic: error: POSITION is a menu letter (A to R) or a number "
       "from 1, not banana\nusage:"},
      {{"move", "A", "S"},
       2,
       "quillory-topic: error: POSITION is a menu letter (A to R) or a number "
       "from 1, not S\nusage:"},
      {{"move", "A", "0"},
       2,
       "quillory-topic: error: POSITION is a menu letter (A to R) or a number "
       "from 1, not 0\nusage:"},
      {{"rename", "A", "  "},
       2,
       "quillory-topic: error: the new name is empty\nusage:"},
      {{"rename", "A", "\xff"},
       2,
       "quillory-topic: error: the new name is not UTF-8\nusage:"},
      {{"move", "A", "9"},
       1,
       "quillory-topic: error: the place 9 is not a menu letter or a number "
       "from 1 to 1\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    // The third word labels the case, so each row needs at least three words.
    EXPECT_EQ(run.status, c.status) << c.words[2] << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << c.words[2] << run.err;
    EXPECT_EQ(run.out, "") << c.words[2];
  }
  EXPECT_EQ(testing_fakes::FileBytes(folder.Path() + "/DATLOC.DAT"), kList);
}

// Every verb that reads the topic list names what stops the program in it,
// as check does, and does nothing else; fix mends what it can.
TEST(ToolBrokenList, EveryVerbNamesTheListsPlaceAndFails) {
  const struct {
    const char* what;
    const char* list;
    const char* place;  // the start of the message
    bool mendable;      // by fix
  } kLists[] = {
      {"LF line ends", "2\nBirds\nBIRDS.DAT\nMore\nBIRDS.DAT\n",
       "DATLOC.DAT:6:1: error: Input past end of file", true},
      {"too short", "3\r\nBirds\r\nBIRDS.DAT\r\n",
       "DATLOC.DAT:4:1: error: Input past end of file", true},
      {"an open quote", "1\r\n\"Birds\r\nBIRDS.DAT\r\n",
       "DATLOC.DAT:4:1: error: Input past end of file", false},
      {"count 99999", "99999\r\nBirds\r\nBIRDS.DAT\r\n",
       "DATLOC.DAT:1:1: error: Overflow", false},
      {"count 0", "0\r\nBirds\r\nBIRDS.DAT\r\n",
       "DATLOC.DAT:1:1: error: the count of topics \"0\" reads as 0, so the "
       "program lists no topic",
       true},
  };
  const std::vector<std::vector<std::string>> kVerbs = {
      {"list"},
      {"list", "--format", "tsv"},
      {"stats"},
      {"edit", "A"},
      {"missed"},
      {"due"},
      {"rename", "A", "Owls"},
      {"move", "A", "B"},
      {"remove", "A"},
      {"export", "A"},
      {"import", "deck.tsv"},
      {"import", "deck.tsv", "--replace", "A"},
      {"fix", "--dry-run"},
  };
  // Five lists and thirteen command lines make 65 runs. Each has a fresh folder, so no run can see
  // what another one wrote.
  for (const auto& list : kLists) {
    for (const std::vector<std::string>& words : kVerbs) {
      testing_fakes::TempFolder folder;
      folder.Write("DATLOC.DAT", list.list);
      folder.Write("BIRDS.DAT", kBirds);
      // A well-formed deck of four cards, so that a failing import can be blamed on the list and
      // not on its source.
      folder.Write("deck.tsv",
                   "sun\tsol\nmoon\tluna\nstar\testrella\n"
                   "sea\tmar\n");
      testing_fakes::InFolder in(folder.Path());
      // The command true ends at once and changes nothing, so edit could not hang the test waiting
      // for an editor.
      setenv("VISUAL", "true", 1);
      testing_fakes::ToolRun run = testing_fakes::RunTopicTool(words);
      unsetenv("VISUAL");
      std::string said = words[0] + " on a list with " + list.what;
      bool fix = words[0] == "fix";
      // Only fix can succeed, and only on a list it can mend. With --dry-run, success still means
      // that nothing is written, as the comparison of bytes at the end checks.
      EXPECT_EQ(run.status, fix && list.mendable ? 0 : 1) << said << "\n"
                                                          << run.err;
      if (fix) {
        // The place may be named on either stream, so the two are searched together.
        EXPECT_NE((run.out + run.err).find("DATLOC.DAT:"), std::string::npos)
            << said;
      } else {
        EXPECT_TRUE(run.err.starts_with(list.place)) << said << "\n" << run.err;
        EXPECT_EQ(run.out, "") << said;
      }
      EXPECT_EQ(testing_fakes::FileBytes("DATLOC.DAT"), list.list) << said;
    }
  }
}

// A topic is named the way list shows it: its letter in the menu, its
// number past it. A bare letter is the topic even where a file has that
// name; a path is a file, absolute and relative ones alike.
TEST(ToolTopicNames, EveryTopicByWhatListShowsAndAnyFileByItsPath) {
  testing_fakes::TempFolder folder;
  std::string list = "20\r\n";
  // Twenty topics go two past R, the eighteenth letter, so 19 and 20 can be named only by number.
  // The first card of each file holds the topic's number, so the first line of an export shows
  // which file was read.
  for (int i = 1; i <= 20; ++i) {
    std::string file = "T" + std::to_string(i) + ".DAT";
    list += "Topic " + std::to_string(i) + "\r\n" + file + "\r\n";
    folder.Write(file,
                 "4\r\nt" + std::to_string(i) + ",1\r\nb,2\r\nc,3\r\nd,4\r\n");
  }
  folder.Write("DATLOC.DAT", list);
  // Shares its name with a menu letter: B must still mean topic 2, and only ./B this file.
  folder.Write("B", "4\r\nstray,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  folder.Write("sub/S.DAT", "4\r\nsub,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  // The order matters, because the rows share one folder and the last two change its list. Moving
  // topic 20 to A pushes the others down by one, so number 19 is then "Topic 18", as the rename
  // expects. The exports must come before that.
  const struct {
    std::vector<std::string> words;
    std::string firstLine;  // of standard output
  } kCases[] = {
      {{"export", "B"}, "t2\t1"},
      {{"export", "b"}, "t2\t1"},
      {{"export", "./B"}, "stray\t1"},
      {{"export", "19"}, "t19\t1"},
      {{"export", "20"}, "t20\t1"},
      {{"export", "Topic 20"}, "t20\t1"},
      {{"export", "sub/S.DAT"}, "sub\t1"},
      {{"export", folder.Path() + "/sub/S.DAT"}, "sub\t1"},
      {{"export", "sub/../T3.DAT"}, "t3\t1"},
      {{"move", "20", "A"},
       "quillory-topic: \"Topic 20\" moved from topic 20 (past the menu) to "
       "topic A of DATLOC.DAT"},
      {{"rename", "19", "Nineteen"},
       "quillory-topic: topic 19 (past the menu) \"Topic 18\" renamed "
       "\"Nineteen\" in DATLOC.DAT"},
  };
  testing_fakes::InFolder in(folder.Path());
  for (const auto& c : kCases) {
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    EXPECT_EQ(run.status, 0) << c.words.back() << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.firstLine)
        << c.words.back();
  }
  // Neither the move nor the rename changes the number of topics, so 21 is the first number with
  // no topic.
  testing_fakes::ToolRun run = testing_fakes::RunTopicTool({"move", "21", "A"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "21: error: no topic of this letter, number, name or file in "
            "DATLOC.DAT");
}

// Two topics of one file are one set of cards, in any letter case of it.
TEST(ToolCheck, WarnsOfTwoTopicsSharingAFile) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT",
               "3\r\nBirds\r\nBIRDS.DAT\r\nOwls\r\nOWLS.DAT\r\nMore birds\r\n"
               "birds.dat\r\n");
  folder.Write("BIRDS.DAT", kBirds);
  folder.Write("OWLS.DAT", kBirds);
  testing_fakes::InFolder in(folder.Path());
  testing_fakes::ToolRun run = testing_fakes::RunTopicTool({"check"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "DATLOC.DAT:7:1: warning: topics 1 and 3 name one file, "
            "BIRDS.DAT: they are one set of cards, and a change to one "
            "changes them all\n"
            "quillory-topic: 3 files checked: 0 errors, 1 warning\n");
}

// A message says a thing is done only where it was: a run that writes
// nothing says what it would have done.
TEST(ToolClaims, NothingIsSaidDoneThatWasNotDone) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", kList);
  folder.Write("BIRDS.DAT", kBirds);
  // Its LF line ends and its count of 1 give fix something to mend, so the dry run has a change to
  // describe.
  folder.Write("OTHER.DAT", "1\nx\ny\n");
  // The quote is never closed, so the import must fail before it replaces anything.
  folder.Write("broken.csv", "\"owl,hoots\nwren,sings\n");
  testing_fakes::InFolder in(folder.Path());
  const struct {
    std::vector<std::string> words;
    int status;
    const char* never;  // said neither on standard output nor on error
  } kCases[] = {
      {{"import", "broken.csv", "--replace", "A"}, 1, " is replaced"},
      {{"fix", "--dry-run", "OTHER.DAT"}, 0, " now\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    EXPECT_EQ(run.status, c.status) << c.words[0] << run.err;
    // The phrase that would claim a finished change must be missing from both streams; the rest of
    // the wording is left free.
    EXPECT_EQ((run.out + run.err).find(c.never), std::string::npos)
        << run.out << run.err;
  }
  EXPECT_EQ(testing_fakes::FileBytes("BIRDS.DAT"), kBirds);
  EXPECT_EQ(testing_fakes::FileBytes("OTHER.DAT"), "1\nx\ny\n");
}

// A verb that stops short tells each problem once, and then what came of it
// without a level word.
TEST(ToolOutcome, AVerbThatStopsShortSaysWhatCameOfIt) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", kList);
  folder.Write("BIRDS.DAT", kBirds);
  testing_fakes::InFolder in(folder.Path());
  std::string history = folder.Path() + "/none.tsv";
  // Points the history at a file that does not exist, so the result does not depend on a history
  // kept by whoever runs the test.
  setenv("QUILLORY_HISTORY", history.c_str(), 1);
  const struct {
    std::vector<std::string> words;
    std::string err;
  } kCases[] = {
      {{"remove", "A"},
       "DATLOC.DAT:2:1: error: this is the list's only topic, and the program "
       "needs at least one\n"
       "quillory-topic: the topic list was left as it was\n"},
      {{"move", "A", "5"},
       "quillory-topic: error: the place 5 is not a menu letter or a number "
       "from 1 to 1\n"
       "quillory-topic: the topic list was left as it was\n"},
      {{"import", "none.tsv"},
       "none.tsv: error: cannot be read: No such file or directory\n"
       "quillory-topic: no topic written (1 error)\n"},
      {{"history", "show"},
       "quillory-topic: no history is kept; quillory-topic history on starts "
       "one in " +
           history + "\n"},
      {{"stats"},
       "quillory-topic: error: the history " + history +
           " cannot be read: No such file or directory (quillory-topic "
           "history on starts one)\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    EXPECT_EQ(run.status, 1) << c.words[0];
    // Compares the whole text and not just its start, so a problem told twice or a stray extra
    // line fails the test.
    EXPECT_EQ(run.err, c.err) << c.words[0];
    EXPECT_EQ(run.out, "") << c.words[0];
  }
  // Removes the variable again, so that later tests in this process do not inherit the path.
  unsetenv("QUILLORY_HISTORY");
  EXPECT_EQ(testing_fakes::FileBytes("DATLOC.DAT"), kList);
}

}  // namespace
}  // namespace topic_tool
