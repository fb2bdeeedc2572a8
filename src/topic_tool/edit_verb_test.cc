#include "topic_tool/edit_verb.h"

#include <cstdio>
#include <cstdlib>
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
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    unsetenv("TMPDIR");
  }

  // An edit as on a terminal or without one, whatever the test runs on,
  // with `answers` as what the user types.
  ToolRun EditAs(bool terminal, const std::string& answers = "") {
    std::FILE* streams[] = {std::tmpfile(), std::tmpfile(), std::tmpfile()};
    std::fputs(answers.c_str(), streams[2]);
    std::rewind(streams[2]);
    ToolRun run;
    run.status = static_cast<int>(Edit({.topic = "A", .terminal = terminal},
                                       streams[0], streams[1], streams[2]));
    for (std::string* text : {&run.out, &run.err}) {
      std::FILE* from = streams[text == &run.out ? 0 : 1];
      std::rewind(from);
      char block[4096];
      for (std::size_t got; (got = std::fread(block, 1, sizeof block, from));)
        text->append(block, got);
    }
    for (std::FILE* stream : streams) std::fclose(stream);
    return run;
  }

  // The texts the edits left in the test's folder.
  std::vector<std::string> KeptTexts() {
    std::vector<std::string> kept;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.Path())) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("quillory-topic-")) kept.push_back(name);
    }
    return kept;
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

const std::string kOtherTopic =
    "5\r\nowl,hoots\r\nwren,sings\r\nlark,soars\r\njay,screeches\r\n"
    "crow,caws\r\n";

// Whatever changed the topic while its text was in the editor (another
// edit, an import --replace, a hand edit, a removal) is never written over:
// the person's text stays, and so does the other change.
TEST_F(EditTest, NeverWritesOverAChangeMadeMeanwhile) {
  folder.Write("OTHER.DAT", kOtherTopic);
  struct {
    const char* meanwhile;  // run by the editor before it edits the text
    const char* said;
    std::string after;
  } kCases[] = {
      {"cat OTHER.DAT >BIRDS.DAT", "its bytes were changed in place",
       kOtherTopic},
      {"cp OTHER.DAT NEW.DAT && mv NEW.DAT BIRDS.DAT",
       "another file took its place", kOtherTopic},
      {"rm BIRDS.DAT", "it is gone", ""},
  };
  for (const auto& c : kCases) {
    folder.Write("BIRDS.DAT", kTopic);
    setenv("VISUAL",
           (std::string(c.meanwhile) + " && sed -i s/hoots/calls/").c_str(), 1);
    ToolRun run = EditAs(false);
    EXPECT_EQ(run.status, 1) << c.meanwhile;
    EXPECT_NE(run.err.find("BIRDS.DAT changed while it was edited: " +
                           std::string(c.said)),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing was written, and your text is kept in "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "") << c.meanwhile;
    EXPECT_EQ(FileBytes("BIRDS.DAT"), c.after) << c.meanwhile;
    std::vector<std::string> kept = KeptTexts();
    ASSERT_EQ(kept.size(), 1u) << c.meanwhile;
    EXPECT_NE(FileBytes(kept[0]).find("owl\tcalls"), std::string::npos);
    std::filesystem::remove(folder.Path() + "/" + kept[0]);
  }
}

// On a terminal the person may take their text over the new version, which
// they were told of; the editor sees the text they kept.
TEST_F(EditTest, OnATerminalEditsAgainOverTheNewVersion) {
  folder.Write("OTHER.DAT", kOtherTopic);
  setenv("VISUAL",
         "{ [ -e ONCE ] || { touch ONCE && cat OTHER.DAT >BIRDS.DAT; }; } && "
         "sed -i s/hoots/calls/",
         1);
  ToolRun run = EditAs(true, "y\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("changed while it was edited"), std::string::npos);
  EXPECT_NE(run.err.find("write it over the new version?"), std::string::npos);
  EXPECT_EQ(FileBytes("BIRDS.DAT"),
            "4\r\nowl\r\ncalls\r\nwren\r\nsings\r\nlark\r\nsoars\r\njay\r\n"
            "screeches\r\n");
  EXPECT_TRUE(KeptTexts().empty());

  // Declined, the new version stays, and so does the text.
  std::filesystem::remove(folder.Path() + "/ONCE");
  folder.Write("BIRDS.DAT", kTopic);
  run = EditAs(true, "n\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(FileBytes("BIRDS.DAT"), kOtherTopic);
  EXPECT_EQ(KeptTexts().size(), 1u);
}

// Records past the count are the person's words too: edit would lose them.
TEST_F(EditTest, RefusesATopicWithRecordsPastItsCount) {
  const std::string uncounted =
      "3\r\nowl,hoots\r\nwren,sings\r\nlark,soars\r\njay,screeches\r\n";
  folder.Write("BIRDS.DAT", uncounted);
  setenv("VISUAL", "sed -i s/hoots/calls/", 1);
  ToolRun run = RunTopicTool({"edit", "A"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("BIRDS.DAT:5:1: error: the count says 3 "))
      << run.err;
  EXPECT_NE(run.err.find("quillory-topic fix BIRDS.DAT"), std::string::npos);
  EXPECT_EQ(FileBytes("BIRDS.DAT"), uncounted);
  EXPECT_TRUE(KeptTexts().empty());
}

TEST_F(EditTest, WarnsOfFewerThanFourCardsAsImportDoes) {
  setenv("VISUAL", "sed -i /^lark/d", 1);
  ToolRun run = RunTopicTool({"edit", "A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "BIRDS.DAT: warning: only 3 cards: each question shows four "
            "choices, so some stay empty\n");
  EXPECT_EQ(FileBytes("BIRDS.DAT"),
            "3\r\nowl\r\nhoots\r\nwren\r\nsings\r\njay\r\nscreeches\r\n");
}

// What the edit said before the editor ran is not said again when it ends.
TEST_F(EditTest, SaysEachThingOnceAcrossTheEditor) {
  folder.Write("BIRDS.DAT",
               "\xEF\xBB\xBF"
               "4\r\now\xFFl\r\nhoots\r\nwren\r\nsings\r\n"
               "lark\r\nsoars\r\njay\r\nscreeches\r\n");
  setenv("VISUAL", "false", 1);
  ToolRun run = RunTopicTool({"edit", "A"});
  ASSERT_EQ(KeptTexts().size(), 1u);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "BIRDS.DAT: warning: not UTF-8: 1 byte shown as U+FFFD, and "
            "written so if the topic changes\n"
            "quillory-topic: error: the editor (false) ended with status 1; "
            "BIRDS.DAT was left as it was, and the text is kept in " +
                folder.Path() + "/" + KeptTexts()[0] + "\n");
}

// Without a terminal only an editor the user named is run: vi would wait
// unseen for keys that never come.
TEST_F(EditTest, WithoutATerminalStartsNoEditorOfItsOwn) {
  folder.Write("bin/vi", "#!/bin/sh\ntouch STARTED\n");
  folder.Write("bin/sensible-editor", "#!/bin/sh\ntouch STARTED\n");
  for (const char* program : {"vi", "sensible-editor"}) {
    std::filesystem::permissions(folder.Path() + "/bin/" + program,
                                 std::filesystem::perms::owner_all);
  }
  std::string path = std::getenv("PATH");
  setenv("PATH", (folder.Path() + "/bin").c_str(), 1);
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  ToolRun run = EditAs(false);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("standard input and output are not a terminal"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/STARTED"));
  EXPECT_EQ(FileBytes("BIRDS.DAT"), kTopic);
}

}  // namespace
}  // namespace topic_tool
