// Every verb that replaces a file keeps its owner, group and mode, or says
// which it could not keep; and follows links to their end, refusing a loop.
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

const std::string kTopic =
    "4\r\none\r\nthe definition of one\r\ntwo\r\nthe definition of two\r\n"
    "three\r\nthe definition of three\r\nfour\r\nthe definition of four\r\n";
const std::string kDeck = "a\tb\nc\td\ne\tf\ng\th\n";

constexpr uid_t kOwner = 4321;
constexpr gid_t kGroup = 8765;
constexpr uid_t kNobody = 65534;

// The tool run by the unprivileged user, in a child that drops root.
ToolRun RunAsNobody(const std::vector<std::string>& words) {
  int report[2];
  if (pipe(report) != 0) return {.status = -1, .out = "", .err = "pipe"};
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    bool dropped = setgroups(0, nullptr) == 0 &&
                   setresgid(kNobody, kNobody, kNobody) == 0 &&
                   setresuid(kNobody, kNobody, kNobody) == 0;
    ToolRun run = RunTopicTool(words);
    std::string said = dropped ? run.err : "could not drop root";
    if (write(report[1], said.data(), said.size()) < 0) _exit(3);
    _exit(dropped ? run.status : 3);
  }
  close(report[1]);
  ToolRun run;
  char block[512];
  for (ssize_t got; (got = read(report[0], block, sizeof block)) > 0;)
    run.err.append(block, static_cast<std::size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class WritePathTest : public ::testing::Test {
 protected:
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder here{folder.Path()};
};

struct Replacing {
  std::vector<std::string> words;
  std::string file;  // the file the verb replaces
};

const Replacing kVerbs[] = {
    {{"rename", "A", "Renamed"}, "DATLOC.DAT"},
    {{"move", "B", "A"}, "DATLOC.DAT"},
    {{"remove", "B"}, "DATLOC.DAT"},
    {{"fix"}, "DATLOC.DAT"},
    {{"edit", "A"}, "A.DAT"},
    {{"import", "deck.tsv", "--replace", "A"}, "A.DAT"},
    {{"import", "deck.tsv", "--name", "New"}, "DATLOC.DAT"},
};

// Root gives the file back to its owner and group; a user who may not is
// told which of them the new file lacks, on every verb.
TEST_F(WritePathTest, OwnerGroupAndModeKeptOrSaid) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to give files to another user";
  setenv("VISUAL", "sed -i s/definition/meaning/", 1);
  setenv("TMPDIR", folder.Path().c_str(), 1);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  for (bool privileged : {true, false}) {
    for (const Replacing& verb : kVerbs) {
      SCOPED_TRACE(verb.words[0] + (privileged ? " as root" : " as nobody"));
      // A list in LF only, for fix to mend.
      folder.Write("DATLOC.DAT", verb.words[0] == "fix"
                                     ? "2\nA\nA.DAT\nB\nB.DAT\n"
                                     : "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n");
      folder.Write("A.DAT", kTopic);
      folder.Write("B.DAT", kTopic);
      folder.Write("deck.tsv", kDeck);
      for (const char* name : {"DATLOC.DAT", "A.DAT", "B.DAT", "deck.tsv"})
        ASSERT_EQ(chmod(name, 0666), 0);
      ASSERT_EQ(chown(verb.file.c_str(), kOwner, kGroup), 0);
      ASSERT_EQ(chmod(verb.file.c_str(), 0664), 0);
      ToolRun run =
          privileged ? RunTopicTool(verb.words) : RunAsNobody(verb.words);
      EXPECT_EQ(run.status, 0) << run.err;
      struct stat info;
      ASSERT_EQ(stat(verb.file.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, 0664u);
      EXPECT_EQ(info.st_uid, privileged ? kOwner : kNobody);
      EXPECT_EQ(info.st_gid, privileged ? kGroup : kNobody);
      bool said = run.err.find(verb.file +
                               ": warning: its owner (uid 4321) and group "
                               "(gid 8765) cannot be kept by you; the new "
                               "file has yours") != std::string::npos;
      EXPECT_EQ(said, !privileged) << run.err;
    }
  }
  unsetenv("VISUAL");
  unsetenv("TMPDIR");
}

// A loop of links is named, and every link stays a link.
TEST_F(WritePathTest, ALinkLoopIsRefused) {
  folder.Write("deck.tsv", kDeck);
  std::filesystem::create_symlink("LOOP2.DAT", "LOOP.DAT");
  std::filesystem::create_symlink("LOOP.DAT", "LOOP2.DAT");
  struct Case {
    std::string list;
    std::vector<std::string> words;
  };
  const Case kCases[] = {
      {"1\r\nLooped\r\nLOOP.DAT\r\n", {"import", "deck.tsv", "--replace", "A"}},
      {"", {"import", "deck.tsv", "--name", "New"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.words[3]);
    std::filesystem::remove("DATLOC.DAT");
    if (c.list.empty())
      std::filesystem::create_symlink("LOOP.DAT", "DATLOC.DAT");
    else
      folder.Write("DATLOC.DAT", c.list);
    ToolRun run = RunTopicTool(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("loop"), std::string::npos) << run.err;
    for (const char* link : {"LOOP.DAT", "LOOP2.DAT"})
      EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
  }
}

}  // namespace
}  // namespace topic_tool
