/*
 * Runs the tool's `export` verb on small topics written to a temporary folder and compares its
 * exit status, output and error text with exact expectations. Each test writes its data files
 * through the fixture, passes the words of a command line to RunTopicTool and reads the results
 * from the ToolRun it returns. The small cases spell out the expected bytes, line ends and quotes
 * included. The last one works out its expectation with ReadDataFile and ExportText, since its
 * output is far too long to spell out.
 */
#include "topic_tool/export_verb.h"

#include <string>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "text/code_page_text.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

class ExportTest : public ::testing::Test {
 protected:
  testing_fakes::TempFolder folder;
  // Declared after `folder` because its initializer calls folder.Path(); it is also destroyed
  // first, while `folder` still exists.
  testing_fakes::InFolder in{folder.Path()};
};

TEST_F(ExportTest, CodePageTextsAsTheirCharacters) {
  // Byte 1 shows as a face, byte 7 beeps, 82h is é, FFh a no-break space.
  folder.Write("T.DAT",
               "2\r\n\x01 smile\r\nbeep\x07\r\ncaf\x82\r\n\"a\xFF"
               "b, c\"\r\n");
  // The file was written as T.DAT, so this run also checks that a name given in another case finds
  // it.
  ToolRun run = RunTopicTool({"export", "t.dat", "--exact"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "#quillory-topic export\n☺ smile\tbeep\x07\ncafé\ta\u00A0b, c\n");
  // The comma in the last text is plain data in the tab-separated form above, but in CSV it needs
  // quotes. CSV lines also end in CR LF instead of LF.
  EXPECT_EQ(
      RunTopicTool({"export", "T.DAT", "--format", "csv", "--exact"}).out,
      "#quillory-topic export\r\n☺ smile,beep\x07\r\ncafé,\"a\u00A0b, c\"\r\n");
}

TEST_F(ExportTest, QuotesWhatTheFormatCannotCarry) {
  // Three terms, so the six texts pair up as term and definition in the order they stand.
  folder.Write(
      "T.DAT",
      "3\r\n\"tab\there\"\r\n\"two\r\nlines\"\r\n\" edges \"\r\nsemi;colon\r\n"
      "say \"hi\"\r\nplain\r\n");
  // Tab-separated output quotes only the texts with a tab or a line break; blanks at the edges,
  // semicolons and inner quotes go out bare.
  EXPECT_EQ(RunTopicTool({"export", "T.DAT", "--exact"}).out,
            "#quillory-topic export\n\"tab\there\"\t\"two\r\nlines\"\n"
            " edges \tsemi;colon\nsay \"hi\"\tplain\n");
  // In CSV the tab goes bare, while edge blanks, the semicolon and the quotes bring quoting, with
  // inner quotes doubled. The format is given as one word here, and as two in the test above.
  EXPECT_EQ(RunTopicTool({"export", "T.DAT", "--format=csv", "--exact"}).out,
            "#quillory-topic export\r\ntab\there,\"two\r\nlines\"\r\n"
            "\" edges \",\"semi;colon\"\r\n\"say \"\"hi\"\"\",plain\r\n");
}

TEST_F(ExportTest, Utf8TopicsPassThrough) {
  // The literal is split after the byte-order mark because a hex escape takes in every hex digit
  // after it, and the count 1 is one.
  folder.Write("U.DAT",
               "\xEF\xBB\xBF"
               "1\r\nкот\r\ncat \xFF!\r\n");
  // The mark must not reach the output, and a byte that is not UTF-8 costs a warning, not the
  // export: the status stays 0.
  ToolRun run = RunTopicTool({"export", "U.DAT", "--exact"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "#quillory-topic export\nкот\tcat \uFFFD!\n");
  EXPECT_EQ(
      run.err,
      "U.DAT: warning: not UTF-8: 1 byte written as U+FFFD, as the program "
      "shows them\n");
}

TEST_F(ExportTest, ATopicByFileLetterOrName) {
  // The topic list: a count, then a name and a file for each topic. The second name is quoted for
  // its comma.
  folder.Write("DATLOC.DAT",
               "2\r\nBirds\r\nB.DAT\r\n\"Fish, sea\"\r\nSEA\\F.DAT\r\n");
  folder.Write("B.DAT", "1\r\nrobin\r\nred\r\n");
  folder.Write("sea/f.dat", "1\r\ncod\r\nwhite\r\n");
  // Only the cards, as a spreadsheet expects, unless --exact.
  const std::string kFish = "cod\twhite\n";
  EXPECT_EQ(RunTopicTool({"export", "SEA\\F.DAT"}).out, kFish);
  // The letter counts rows of the list: b is the second topic, the fish, even though a file B.DAT
  // exists and belongs to the first.
  EXPECT_EQ(RunTopicTool({"export", "b"}).out, kFish);
  EXPECT_EQ(RunTopicTool({"export", "Fish, sea"}).out, kFish);
  EXPECT_EQ(RunTopicTool({"export", "Birds"}).out, "robin\tred\n");
  EXPECT_EQ(RunTopicTool({"export", "Birds", "--exact"}).out,
            "#quillory-topic export\nrobin\tred\n");
  ToolRun none = RunTopicTool({"export", "Reptiles"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "Reptiles: error: File not found: no such topic file, and no topic "
            "of this "
            "name or letter in the topic list\n");
}

TEST_F(ExportTest, AFailureOfTheReaderNamesWhatItRead) {
  folder.Write("T.DAT", "3\r\na\r\nb\r\nc\r\n");
  ToolRun run = RunTopicTool({"export", "T.DAT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(
      run.err,
      "T.DAT:5:1: error: Input past end of file: the definition of term 2 "
      "(the count on line 1 says 3 terms, and the file ends after 1)\n");
  folder.Write("Z.DAT", "0\r\n");
  EXPECT_EQ(RunTopicTool({"export", "Z.DAT"}).err,
            "Z.DAT:1:1: error: Subscript out of range: the count of terms (it "
            "is 0, and a topic needs at least one term)\n");
}

TEST_F(ExportTest, ALargeTopicAsTheCardsOneByOne) {
  // A topic of more than the output buffer holds, its texts of every kind
  // the quoting and the conversion tell apart, against the export of the
  // same texts converted one character at a time.
  const char* const kTexts[] = {
      "plain words of a definition that runs past a block of sixteen",
      "caf\x82 na\x8Bve \xDB\xDB box \xFF end",
      "say \"hi\" twice \"\"",
      "\"a, b; c\"",
      "\"tab\there\"",
      "\"two\r\nlines\"",
      "\x01 face",
      "ends with a blank ",
      "semi;colon",
      "beep\x07"};
  std::string topic = "12000\r\n";
  // The first text follows the last digit of i, and i / 10 shifts the second by one every ten
  // rows, so 100 rows pair every text with every other and itself. For i = 13 the first is text 3
  // and the second (91 + 1) % 10 = 2.
  for (int i = 0; i < 12000; ++i) {
    topic += std::string(kTexts[i % std::size(kTexts)]) + "," +
             kTexts[(i * 7 + i / 10) % std::size(kTexts)] + "\r\n";
  }
  folder.Write("BIG.DAT", topic);
  DataFileText read = ReadDataFile(topic, "BIG.DAT", {});
  ASSERT_FALSE(read.failure);
  std::vector<std::string> terms, definitions;
  for (std::size_t i = 0; i < read.seconds.size(); ++i) {
    terms.push_back(text::Utf8OfCodePage(read.firsts[i].Text()));
    definitions.push_back(text::Utf8OfCodePage(read.seconds[i].Text()));
  }
  for (Format format : {Format::Tsv, Format::Csv}) {
    for (bool exact : {false, true}) {
      std::vector<std::string> words = {"export", "BIG.DAT", "--format",
                                        format == Format::Tsv ? "tsv" : "csv"};
      if (exact) words.push_back("--exact");
      ToolRun run = RunTopicTool(words);
      std::string want = ExportText(format, terms, definitions, exact);
      // Guards the test itself: with less than 400 KiB of output it would no longer show what
      // happens past the buffer.
      ASSERT_GT(want.size(), std::size_t{400} << 10);
      EXPECT_EQ(run.status, 0) << run.err;
      // Compared as a bool so that a failure prints the format, words[3], and not two texts of
      // hundreds of kilobytes.
      EXPECT_TRUE(run.out == want) << words[3] << (exact ? " exact" : "");
    }
  }
}

}  // namespace
}  // namespace topic_tool
