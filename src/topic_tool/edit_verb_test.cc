/*
 * Runs the edit verb end to end with a small shell command in the editor's place, then checks the
 * exit status, the messages and the bytes left on disk. The fixture writes the same topic list and
 * the same topic before each test, and both names resolve in the temporary folder. A test that
 * expects nothing to be written compares the file with the constant it was made from.
 */
#include "topic_tool/edit_verb.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

const std::string kList = "1\r\nBirds\r\nBIRDS.DAT\r\n";
// Each card stands on one line here, while the edit verb writes one field a line. A rewritten file
// therefore differs from kTopic even if no card changed, and comparing the two catches a needless
// write.
const std::string kTopic =
    "4\r\nowl,hoots\r\nwren,sings\r\nlark,soars\r\njay,screeches\r\n";

// The editor is a command of the test's own; the temporary text stays in
// the test's folder.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("DATLOC.DAT", kList);
    folder.Write("BIRDS.DAT", kTopic);
    setenv("TMPDIR", folder.Path().c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a value left set would reach the next test.
    unsetenv("VISUAL");
    unsetenv("TMPDIR");
  }

  testing_fakes::TempFolder folder;
  // Must stay below `folder`: members are built in order of declaration, and this one takes the
  // folder's path.
  testing_fakes::InFolder in{folder.Path()};
};

TEST_F(EditTest, WritesTheEditedCardsInTheTopicsEncoding) {
  // The anchored pattern relies on the term opening its line in the text the editor is given.
  setenv("VISUAL", "sed -i -e s/hoots/calls/ -e s/^lark/skylark/", 1);
  ToolRun run = RunTopicTool({"edit", "Birds"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "quillory-topic: 4 cards written to BIRDS.DAT (code page 437)\n");
  EXPECT_EQ(FileBytes("BIRDS.DAT"),
            "4\r\nowl\r\ncalls\r\nwren\r\nsings\r\nskylark\r\nsoars\r\njay\r\n"
            "screeches\r\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), kList);
}

TEST_F(EditTest, LeavesTheTopicAloneWithoutAChange) {
  setenv("VISUAL", "true", 1);
  ToolRun run = RunTopicTool({"edit", "A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "quillory-topic: no change; BIRDS.DAT was left as it was\n");
  EXPECT_EQ(FileBytes("BIRDS.DAT"), kTopic);

  // Like `true`, this leaves the text unchanged, so only its exit status 1 leads to the error.
  setenv("VISUAL", "false", 1);
  run = RunTopicTool({"edit", "A"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the editor (false) ended with status 1; BIRDS.DAT "
                         "was left as it was"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(FileBytes("BIRDS.DAT"), kTopic);
}

// The list read as a topic and written back would lose every topic.
TEST_F(EditTest, NeverTheTopicList) {
  // Were the list opened for editing, this command would turn Birds into Lost, and the last check
  // would see it.
  setenv("VISUAL", "sed -i s/Birds/Lost/", 1);
  ToolRun run = RunTopicTool({"edit", "datloc.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "datloc.dat: error: this is the topic list, not a topic; change "
            "it with rename, move and remove\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), kList);
}

}  // namespace
}  // namespace topic_tool
