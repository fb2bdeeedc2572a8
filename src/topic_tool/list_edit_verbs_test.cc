/*
 * Runs the remove, rename and move verbs through the tool's command line in a temporary folder,
 * and checks the exit status, the printed text and the exact bytes of the list afterwards. The
 * fixture gives each test a list of three topics and their files, and the table-driven tests write
 * the list afresh for each case, so no case sees another's edit. The cases cover the three ways to
 * name a topic, deleting the topic file, refusals that must change nothing, and a topic past the
 * end of the menu.
 */
#include "topic_tool/list_edit_verbs.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

// The second name holds a comma and so stands in quotation marks; the tests compare whole lists,
// so an edit that dropped the marks or the CR LF line ends of an untouched record would fail.
const std::string kList =
    "3\r\nBirds\r\nBIRDS.DAT\r\n\"Trees, shrubs\"\r\nTREES.DAT\r\nRivers\r\n"
    "RIVERS.DAT\r\n";

class ListEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("DATLOC.DAT", kList);
    for (const char* file : {"BIRDS.DAT", "TREES.DAT", "RIVERS.DAT"})
      folder.Write(file, "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  }

  std::string List() { return FileBytes("DATLOC.DAT"); }

  // The folder must be declared before the member that uses its path, since members are built in
  // this order. The tests then name files without a path.
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in{folder.Path()};
};

// A topic is named by its menu letter, its name or its file, and each verb
// changes only its own record.
TEST_F(ListEditTest, EachVerbByLetterNameOrFile) {
  // In the rename case the list is code page 437, so the ö typed as UTF-8 is stored as the single
  // byte 0x94, while the message shows it as UTF-8 again. The file name is given there in lower
  // case and still finds BIRDS.DAT.
  struct {
    std::vector<std::string> words;
    std::string list;
    std::string said;
  } cases[] = {
      {{"move", "c", "A"},
       "3\r\nRivers\r\nRIVERS.DAT\r\nBirds\r\nBIRDS.DAT\r\n\"Trees, "
       "shrubs\"\r\nTREES.DAT\r\n",
       "quillory-topic: \"Rivers\" moved from topic C to topic A of "
       "DATLOC.DAT\n"},
      {{"move", "Trees, shrubs", "3"},
       "3\r\nBirds\r\nBIRDS.DAT\r\nRivers\r\nRIVERS.DAT\r\n\"Trees, "
       "shrubs\"\r\nTREES.DAT\r\n",
       "quillory-topic: \"Trees, shrubs\" moved from topic B to topic C of "
       "DATLOC.DAT\n"},
      {{"rename", "birds.dat", "Vögel"},
       "3\r\nV\x94gel\r\nBIRDS.DAT\r\n\"Trees, shrubs\"\r\nTREES.DAT\r\n"
       "Rivers\r\nRIVERS.DAT\r\n",
       "quillory-topic: topic A \"Birds\" renamed \"Vögel\" in DATLOC.DAT\n"},
      {{"remove", "B"},
       "2\r\nBirds\r\nBIRDS.DAT\r\nRivers\r\nRIVERS.DAT\r\n",
       "quillory-topic: topic B \"Trees, shrubs\" (TREES.DAT) removed from "
       "DATLOC.DAT\n"},
  };
  for (const auto& c : cases) {
    folder.Write("DATLOC.DAT", kList);
    ToolRun run = RunTopicTool(c.words);
    EXPECT_EQ(run.status, 0) << c.words[0] << run.err;
    EXPECT_EQ(run.out, c.said) << c.words[0];
    EXPECT_EQ(List(), c.list) << c.words[0];
  }
  // The last case removed this topic without asking for its file to go, so the file must still be
  // there.
  EXPECT_TRUE(std::filesystem::exists("TREES.DAT"));
}

TEST_F(ListEditTest, RemoveDeletesTheFileOnlyWhenAsked) {
  ToolRun run = RunTopicTool({"remove", "Rivers", "--delete-file"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "quillory-topic: topic C \"Rivers\" (RIVERS.DAT) removed from "
            "DATLOC.DAT; RIVERS.DAT deleted\n");
  EXPECT_FALSE(std::filesystem::exists("RIVERS.DAT"));

  // A file another topic still names stays.
  folder.Write("DATLOC.DAT",
               "2\r\nBirds\r\nBIRDS.DAT\r\nMore birds\r\nbirds.dat\r\n");
  // The other topic spells the name in lower case, so the file is kept only if names are matched
  // without regard to case. Keeping it is no error: the status stays 0.
  run = RunTopicTool({"remove", "A", "--delete-file"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("BIRDS.DAT is kept, since another topic names it"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("BIRDS.DAT"));
}

// Every refusal leaves the list byte for byte as it was.
TEST_F(ListEditTest, RefusalsLeaveTheList) {
  struct {
    std::string list;
    std::vector<std::string> words;
    int status;
    std::string firstLine;
  } cases[] = {
      {kList,
       {"remove", "D"},
       1,
       "D: error: no topic of this letter, number, name or file in "
       "DATLOC.DAT"},
      {kList,
       {"move", "A", "4"},
       1,
       "quillory-topic: error: the place 4 is not a menu letter or a number "
       "from 1 to 3"},
      {kList,
       {"rename", "A", "  "},
       2,
       "quillory-topic: error: the new name is empty"},
      {kList, {"move", "A"}, 2, "quillory-topic: error: no POSITION"},
      // Never written as "????": the characters are named instead.
      {kList,
       {"rename", "A", "Ελληνικά"},
       1,
       "DATLOC.DAT: error: the list is code page 437, which has no form for "
       "U+0395 'Ε', U+03BB 'λ', U+03B7 'η', U+03BD 'ν', U+03B9 'ι', "
       "U+03BA 'κ' of the new name; give a name without them"},
      {"1\r\nBirds\r\nBIRDS.DAT\r\n",
       {"remove", "A"},
       1,
       "DATLOC.DAT:2:1: error: this is the list's only topic, and the program "
       "needs at least one"},
      {"2\r\nX\r\nBIRDS.DAT\r\nX\r\nTREES.DAT\r\n",
       {"rename", "X", "Y"},
       1,
       "X: error: topics 1 and 2 have this name; name the topic by its "
       "letter or its file"},
      {"0\r\nBirds\r\nBIRDS.DAT\r\n",
       {"remove", "Birds"},
       1,
       "DATLOC.DAT:1:1: error: the count of topics \"0\" reads as 0, so the "
       "program lists no topic; the list is left unchanged: write the number "
       "of its topics there"},
  };
  for (const auto& c : cases) {
    folder.Write("DATLOC.DAT", c.list);
    ToolRun run = RunTopicTool(c.words);
    EXPECT_EQ(run.status, c.status) << c.firstLine;
    // Only the first line is compared, since a refused edit can print more after it, such as the
    // line saying that the list was left as it was.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    EXPECT_EQ(List(), c.list) << c.firstLine;
  }
}

// The menu shows 18: a topic past them comes in by a move, by its number.
TEST_F(ListEditTest, MoveBringsATopicIntoTheMenu) {
  // All twenty topics name the same file, so the one to move is picked by its name, which is
  // unique.
  std::string list = "20\r\n";
  for (int i = 1; i <= 20; ++i)
    list += "T" + std::to_string(i) + "\r\nBIRDS.DAT\r\n";
  folder.Write("DATLOC.DAT", list);
  ToolRun run = RunTopicTool({"move", "T20", "R"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "quillory-topic: \"T20\" moved from topic 20 (past the menu) to "
            "topic R of DATLOC.DAT\n");
  std::string after = List();
  // R is the 18th place, so T20 must land right after T17 and push T18 down to 19th, out of the
  // menu.
  EXPECT_NE(after.find("T17\r\nBIRDS.DAT\r\nT20\r\nBIRDS.DAT\r\nT18\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace topic_tool
