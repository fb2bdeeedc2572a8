/*
 * Holds the mending of data files to exact bytes, first in memory and then through the command
 * itself. A table drives MendedBytes and compares both the resulting bytes and the mends,
 * flattened to text by Said. The fixture tests run `fix` on files in a temporary folder and
 * compare exit status, printed lines and what is left on disk, including the cases where nothing
 * may be written.
 */
#include "topic_tool/fix_verb.h"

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

std::string Said(const std::vector<Mend>& mends) {
  std::string said;
  for (const Mend& mend : mends) {
    said += std::to_string(mend.line);
    if (mend.lastLine != mend.line) said += "-" + std::to_string(mend.lastLine);
    said += ": " + mend.text + "\n";
  }
  return said;
}

TEST(MendedBytes, EachMendAndNothingElse) {
  const std::string kCrLf = "the line ends with LF alone: CR LF now";
  const std::string kCrLfs = "the lines end with LF alone: CR LF now";
  struct {
    const char* what;
    std::string before;
    // True has the bytes read as a topic list, whose count is of topics; false as a topic, whose
    // count is of terms.
    bool list;
    std::string after;
    std::string said;
  } cases[] = {
      {"LF alone throughout", "2\na\n1\nb\n2\n", false,
       "2\r\na\r\n1\r\nb\r\n2\r\n", "1-5: " + kCrLfs + "\n"},
      {"one LF among CR LF, the count still right", "2\r\na\r\n1\nb\r\n2\r\n",
       false, "2\r\na\r\n1\r\nb\r\n2\r\n", "3: " + kCrLf + "\n"},
      {"a line break in a quoted text is part of it",
       "2\na\n\"one\ntwo\"\nb\n2\n", false,
       "2\r\na\r\n\"one\ntwo\"\r\nb\r\n2\r\n",
       "1-2: " + kCrLfs + "\n4-6: " + kCrLfs + "\n"},
      {"what follows the end mark is not data", "1\na\nb\n\x1A\nzz\n", false,
       "1\r\na\r\nb\r\n\x1A\nzz\n", "1-3: " + kCrLfs + "\n"},
      {"UTF-8 without the mark", "1\r\nü\r\nu\r\n", false,
       "\xEF\xBB\xBF"
       "1\r\nü\r\nu\r\n",
       "1: UTF-8 without the byte-order mark: the mark now starts the file, "
       "so the program shows its characters as they are\n"},
      {"code page 437 stays as it is", "1\r\n\x81\r\nu\r\n", false,
       "1\r\n\x81\r\nu\r\n", ""},
      {"a count smaller than the records", "1\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n",
       true, "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n",
       "1: the count said 1 topic, and 2 records follow it: 2 now\n"},
      {"a count larger, a half record after the whole ones",
       "  9 \r\na,1\r\nb,2\r\nc\r\n", false, "  2 \r\na,1\r\nb,2\r\nc\r\n",
       "1: the count said 9 terms, and 2 records follow it: 2 now\n"},
      {"a count of 0", "0\r\na\r\n1\r\n", false, "1\r\na\r\n1\r\n",
       "1: the count said 0 terms, and 1 record follows it: 1 now\n"},
      {"nothing to mend", "1\r\na\r\n1\r\n", false, "1\r\na\r\n1\r\n", ""},
  };
  for (const auto& c : cases) {
    std::vector<Mend> mends;
    EXPECT_EQ(MendedBytes(c.before, c.list, mends), c.after) << c.what;
    EXPECT_EQ(Said(mends), c.said) << c.what;
  }
}

class FixTest : public ::testing::Test {
 protected:
  testing_fakes::TempFolder folder;
  // Takes its path from `folder`, so it must stay declared after it: members are built in the
  // order of their declaration.
  testing_fakes::InFolder in{folder.Path()};
};

// The list is mended first, then the topics it names, as it names them.
TEST_F(FixTest, TheListAndItsTopics) {
  folder.Write("DATLOC.DAT", "1\nBirds\nbirds.dat\n");
  folder.Write("BIRDS.DAT", "2\r\nowl,hoots\r\nwren,sings\r\nlark,soars\r\n");
  // Has LF alone as well, but the list does not name it, so a run without file arguments must
  // leave it as it is.
  folder.Write("OTHER.DAT", "1\nx\ny\n");

  ToolRun dry = RunTopicTool({"fix", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  const std::string kSaid =
      "DATLOC.DAT:1-3: the lines end with LF alone: CR LF now\n"
      "birds.dat:1: the count said 2 terms, and 3 records follow it: 3 now\n";
  // Nothing is said to be done that a dry run did not do.
  EXPECT_EQ(dry.out,
            "DATLOC.DAT:1-3: the lines end with LF alone: CR LF once mended\n"
            "birds.dat:1: the count said 2 terms, and 3 records follow it: 3 "
            "once mended\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), "1\nBirds\nbirds.dat\n");

  ToolRun run = RunTopicTool({"fix"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kSaid + "quillory-topic: 2 files mended\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), "1\r\nBirds\r\nbirds.dat\r\n");
  EXPECT_EQ(FileBytes("BIRDS.DAT"),
            "3\r\nowl,hoots\r\nwren,sings\r\nlark,soars\r\n");
  EXPECT_EQ(FileBytes("OTHER.DAT"), "1\nx\ny\n");
  EXPECT_EQ(RunTopicTool({"check"}).status, 0);
  // Mending is idempotent: a second run finds nothing left to change.
  EXPECT_EQ(RunTopicTool({"fix"}).out, "quillory-topic: 0 files mended\n");
}

TEST_F(FixTest, AFileNamedIsFoundAndMendedWhereItsLinkPoints) {
  folder.Write("real.dat", "1\nx\ny\n");
  std::filesystem::create_symlink("real.dat", "LINK.DAT");
  ToolRun run = RunTopicTool({"fix", "LINK.DAT"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The link must still be a link and the file behind it must hold the new bytes; replacing the
  // link with a new file would break both.
  EXPECT_TRUE(std::filesystem::is_symlink("LINK.DAT"));
  EXPECT_EQ(FileBytes("real.dat"), "1\r\nx\r\ny\r\n");

  // A name as the list gives it is found as the program finds it.
  folder.Write("VOCAB/WORDS.DAT", "1\nx\ny\n");
  run = RunTopicTool({"fix", "vocab\\words.dat"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(FileBytes("VOCAB/WORDS.DAT"), "1\r\nx\r\ny\r\n");
}

// A file the program could not read after the mends is not written.
TEST_F(FixTest, NothingWrittenThatTheProgramCannotRead) {
  // The definition runs on past the reader's 32,766 bytes.
  const std::string kBefore = "1\na\n" + std::string(40000, 'x') + "\n";
  folder.Write("T.DAT", kBefore);
  ToolRun run = RunTopicTool({"fix", "T.DAT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("T.DAT: error: the program still could not read it "
                         "after these mends, so it was left as it was"),
            std::string::npos)
      << run.err;
  // Even the line ends stay LF: one record that cannot be read keeps every mend of the file from
  // being written.
  EXPECT_EQ(FileBytes("T.DAT"), kBefore);
}

}  // namespace
}  // namespace topic_tool
