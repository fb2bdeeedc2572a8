#include "topic_tool/tool.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

constexpr const char* kList = "1\r\nBirds\r\nBIRDS.DAT\r\n";
constexpr const char* kBirds =
    "4\r\nRobin\r\nRed breast\r\nHeron\r\nWader\r\nSwift\r\nFast\r\nOwl\r\n"
    "Night\r\n";

TEST(ToolFolder, EveryFormOfDashCWorksInThatFolderAndOnlyThere) {
  testing_fakes::TempFolder folder;
  folder.Write("a/b/DATLOC.DAT", kList);
  folder.Write("a/b/BIRDS.DAT", kBirds);
  struct {
    std::vector<std::string> words;
    int status;
    std::string err;
  } kCases[] = {
      {{"-C", "a/b", "list", "--format", "tsv"}, kExitOk, ""},
      {{"--directory", "a/b", "list", "--format", "tsv"}, kExitOk, ""},
      {{"--directory=a/b", "list", "--format", "tsv"}, kExitOk, ""},
      {{"-Ca", "-C", "b", "list", "--format", "tsv"}, kExitOk, ""},
      {{"-C", "a/none", "list"},
       kExitError,
       "quillory-topic: error: cannot change to a/none: No such file or "
       "directory\n"},
      {{"-C"}, kExitUsage, "quillory-topic: error: option -C needs a folder\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::InFolder in(folder.Path());
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    // The tool's folder is the process's: each case starts from the top.
    const std::string& label = c.words[0];
    EXPECT_EQ(run.status, c.status) << label << run.err;
    if (c.status == kExitOk) {
      EXPECT_NE(run.out.find("BIRDS.DAT"), std::string::npos) << label;
    } else {
      EXPECT_TRUE(run.err.starts_with(c.err)) << label << run.err;
    }
  }
}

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
       kExitUsage,
       "quillory-topic: error: POSITION is a menu letter or a number, not "
       "banana\nusage:"},
      {{"move", "A", "9"},
       kExitError,
       "quillory-topic: error: the place 9 is not a menu letter or a number "
       "from 1 to 1\n"},
  };
  for (const auto& c : kCases) {
    testing_fakes::ToolRun run = testing_fakes::RunTopicTool(c.words);
    EXPECT_EQ(run.status, c.status) << c.words[2] << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << c.words[2] << run.err;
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
  for (const auto& list : kLists) {
    for (const std::vector<std::string>& words : kVerbs) {
      testing_fakes::TempFolder folder;
      folder.Write("DATLOC.DAT", list.list);
      folder.Write("BIRDS.DAT", kBirds);
      folder.Write("deck.tsv",
                   "sun\tsol\nmoon\tluna\nstar\testrella\n"
                   "sea\tmar\n");
      testing_fakes::InFolder in(folder.Path());
      setenv("VISUAL", "true", 1);
      testing_fakes::ToolRun run = testing_fakes::RunTopicTool(words);
      unsetenv("VISUAL");
      std::string said = words[0] + " on a list with " + list.what;
      bool fix = words[0] == "fix";
      EXPECT_EQ(run.status, fix && list.mendable ? kExitOk : kExitError)
          << said << "\n"
          << run.err;
      if (fix) {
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

}  // namespace
}  // namespace topic_tool
