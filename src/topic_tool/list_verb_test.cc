/*
 * Runs `quillory-topic list` in a folder made current and checks its exit status and what it
 * prints. Two tests write their own topic list and data files into a temporary folder, and the
 * third lists the shipped examples. The expected text is UTF-8, whichever encoding a topic has.
 */
#include "topic_tool/list_verb.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "text/text_encoding.h"

namespace topic_tool {
namespace {

using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

class ListTest : public ::testing::Test {
 protected:
  testing_fakes::TempFolder folder;
  // Must stay declared after `folder`: members are initialised in order, and this one needs that
  // folder's path.
  testing_fakes::InFolder in{folder.Path()};
};

// Every topic with its problem, those past the menu's 18 after it.
TEST_F(ListTest, EachTopicWithItsFirstProblem) {
  // The 20 counts the four topics here, the 15 of the loop and the last one. The literal is split
  // after \x81, ü in code page 437, because a hex escape would also take in the "be" that follows.
  std::string list =
      "20\r\nGood\r\nGOOD.DAT\r\nMissing\r\nGONE.DAT\r\n"
      "Cut short\r\nCUT.DAT\r\n\"Few, \x81"
      "ber\"\r\nfew.dat\r\n";
  // Starting at 5 makes the number in each name its place in the list.
  for (int i = 5; i <= 19; ++i)
    list += "Good " + std::to_string(i) + "\r\nGOOD.DAT\r\n";
  list += "Past\r\nUTF.DAT\r\n";
  folder.Write("DATLOC.DAT", list);
  folder.Write("GOOD.DAT", "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  folder.Write("CUT.DAT", "4\r\na,1\r\n");
  folder.Write("FEW.DAT", "1\r\na,1\r\n");
  folder.Write("UTF.DAT",
               "\xEF\xBB\xBF"
               "4\r\nä,1\r\nb,2\r\nc,3\r\nd,4\r\n");

  ToolRun tsv = RunTopicTool({"list", "--format", "tsv"});
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  std::string good = "\tGOOD.DAT\t4\tcode page 437\tok\n";
  // Topics that can't be read leave count and encoding empty, while a mere warning keeps both.
  // CUT.DAT ends after its second line, hence 3:1.
  std::string want =
      "A\tGood" + good + "B\tMissing\tGONE.DAT\t\t\tFile not found\n" +
      "C\tCut short\tCUT.DAT\t\t\t3:1: error: Input past end of "
      "file: term 2 (the count on line 1 says 4 terms, and the file ends "
      "after 1)\n"
      "D\tFew, über\tfew.dat\t1\tcode page 437\t1:1: warning: only 1 term: "
      "each question shows four choices, so some stay empty\n";
  // Place 5 gives 'E' and place 18 gives 'R'; from 19 on, the number stands in for the letter.
  for (int i = 5; i <= 18; ++i)
    want += std::string(1, static_cast<char>('A' + i - 1)) + "\tGood " +
            std::to_string(i) + good;
  want += "19\tGood 19" + good + "20\tPast\tUTF.DAT\t4\tUTF-8\tok\n";
  EXPECT_EQ(tsv.out, want);

  ToolRun text = RunTopicTool({"list"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("R   Good 18    GOOD.DAT      4  CP437     ok\n"
                          "past the 18th, which the menu does not show "
                          "(quillory-topic move brings one in):\n"
                          "19  Good 19"),
            std::string::npos)
      << text.out;
}

// The table's columns line up in the columns a terminal shows, two for
// each Japanese character, however many bytes a name takes.
TEST_F(ListTest, ColumnsAlignAsTheTerminalShowsThem) {
  // 日本語 is nine bytes but six columns, so three spaces follow it to match "Seven 7" and its two.
  folder.Write("DATLOC.DAT",
               "\xEF\xBB\xBF"
               "3\r\n日本語\r\nJA.DAT\r\nñandú\r\nES.DAT\r\n"
               "Seven 7\r\nMISSING.DAT\r\n");
  folder.Write("JA.DAT", "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  folder.Write("ES.DAT",
               "\xEF\xBB\xBF"
               "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n");
  ToolRun text = RunTopicTool({"list"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "   NAME     FILE         TERMS  ENCODING  STATUS\n"
            "A  日本語   JA.DAT           4  CP437     ok\n"
            "B  ñandú    ES.DAT           4  UTF-8     ok\n"
            "C  Seven 7  MISSING.DAT      -  -         File not found\n");
}

// The shipped examples fit a window of 80 columns.
TEST(ListExamples, FitEightyColumns) {
  testing_fakes::InFolder in(QUILLORY_SOURCE_DIR "/examples");
  ToolRun text = RunTopicTool({"list"});
  EXPECT_EQ(text.status, 0) << text.err;
  for (std::size_t start = 0, end; start < text.out.size(); start = end + 1) {
    end = text.out.find('\n', start);
    std::string line = text.out.substr(start, end - start);
    // Measured in columns, since a byte count would be too high for names outside ASCII.
    EXPECT_LE(text::TextColumns(line, text::TextEncoding::Utf8), 80) << line;
  }
}

}  // namespace
}  // namespace topic_tool
