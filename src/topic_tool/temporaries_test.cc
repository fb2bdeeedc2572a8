// A writer's temporary files go with it: SIGINT, SIGTERM and SIGHUP have
// the writer remove its own, SIGKILL leaves them to the next writer, and a
// temporary a live writer holds is never removed by another run.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topic_tool/files/temporary_files.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

std::string Deck(int cards) {
  std::string deck;
  for (int i = 0; i < cards; ++i)
    deck += "term " + std::to_string(i) + "\tthe definition of term " +
            std::to_string(i) + "\n";
  return deck;
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(kTemporaryPrefix)) found.push_back(name);
  }
  return found;
}

// Polls `done` until it holds or a minute has gone, long enough for a
// loaded machine.
bool WaitFor(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

pid_t Start(const std::string& folder, const std::vector<std::string>& words) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(3);
    setenv("VISUAL", "sed -i s/definition/meaning/", 1);
    setenv("TMPDIR", folder.c_str(), 1);
    int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char*> argv = {const_cast<char*>("quillory-topic")};
    for (const std::string& word : words)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(QUILLORY_TOPIC_BINARY, argv.data());
    _exit(3);
  }
  return child;
}

// A run, reaped once it ends, so that no signal goes to another process
// that took its number.
struct Writer {
  pid_t pid;
  bool ended = false;
  int status = 0;

  bool Ended() {
    ended = ended || waitpid(pid, &status, WNOHANG) == pid;
    return ended;
  }
  int End(int signal) {
    if (!Ended()) {
      kill(pid, signal);
      waitpid(pid, &status, 0);
      ended = true;
    }
    return status;
  }
};

// Starts `words` and waits until it has a temporary file or has ended.
Writer StartWriting(const std::string& folder,
                    const std::vector<std::string>& words) {
  Writer run{.pid = Start(folder, words)};
  EXPECT_TRUE(
      WaitFor([&] { return !Temporaries(folder).empty() || run.Ended(); }));
  return run;
}

class TemporariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("deck.tsv", Deck(20000));
    StartAgain();
  }
  void StartAgain() {
    folder.Write("DATLOC.DAT", "1\r\nA\r\nA.DAT\r\n");
    folder.Write("A.DAT", "4\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n");
    std::filesystem::remove(folder.Path() + "/KILLED.DAT");
  }

  testing_fakes::TempFolder folder;
};

// Each signal lands once a temporary exists, then at random points after.
TEST_F(TemporariesTest, SignalsLeaveNoTemporary) {
  std::mt19937 random(5);
  const std::vector<std::vector<std::string>> kVerbs = {
      {"import", "deck.tsv", "--name", "Killed"},
      {"import", "deck.tsv", "--replace", "A"},
  };
  int signalled = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (int round = 0; round < 12; ++round) {
      const auto& words = kVerbs[static_cast<std::size_t>(round) % 2];
      SCOPED_TRACE(::testing::Message() << "signal " << signal << " round "
                                        << round << " " << words[2]);
      StartAgain();
      Writer run = StartWriting(folder.Path(), words);
      std::this_thread::sleep_for(
          std::chrono::microseconds(round < 4 ? 0 : random() % 20000));
      int status = run.End(signal);
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal);
        ++signalled;
      }
      EXPECT_EQ(Temporaries(folder.Path()), std::vector<std::string>{});
    }
  }
  EXPECT_GT(signalled, 0);
}

// What SIGKILL leaves, the next writing verb removes, and check names
// until then.
TEST_F(TemporariesTest, WhatSigkillLeavesTheNextWriterRemoves) {
  for (int round = 0; round < 6; ++round) {
    StartWriting(folder.Path(), {"import", "deck.tsv", "--replace", "A"})
        .End(SIGKILL);
  }
  // Each import removed what the one before it left.
  std::size_t left = Temporaries(folder.Path()).size();
  EXPECT_LE(left, 1u);
  ASSERT_GT(left, 0u);
  testing_fakes::InFolder here(folder.Path());
  ToolRun check = RunTopicTool({"check"});
  EXPECT_NE(check.out.find(": warning: a temporary file ("), std::string::npos)
      << check.out;
  // Any writing verb: a rename that changes nothing but the name.
  ToolRun rename = RunTopicTool({"rename", "A", "Again"});
  EXPECT_EQ(rename.status, 0) << rename.err;
  EXPECT_NE(rename.err.find("note: removed " + std::to_string(left) +
                            " temporary file"),
            std::string::npos)
      << rename.err;
  EXPECT_EQ(Temporaries(folder.Path()), std::vector<std::string>{});
}

// A topic linked into another folder has what a stopped run left there
// removed as it is written.
TEST_F(TemporariesTest, LeftBesideALinkedTopicToo) {
  testing_fakes::InFolder here(folder.Path());
  folder.Write("elsewhere/A.DAT",
               "4\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n");
  folder.Write("elsewhere/.quillory-topic.AbC123", "left");
  std::filesystem::remove("A.DAT");
  std::filesystem::create_symlink("elsewhere/A.DAT", "A.DAT");
  ToolRun run = RunTopicTool({"import", "deck.tsv", "--replace", "A"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("A.DAT: note: removed 1 temporary file"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(Temporaries("elsewhere"), std::vector<std::string>{});
}

// A temporary its writer still holds stays through every writing verb and
// is not named by check; once the writer lets go it is.
TEST_F(TemporariesTest, ALiveWritersTemporaryStays) {
  testing_fakes::InFolder here(folder.Path());
  std::string held;
  int fd = MakeTemporary(".", held);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "1234567", 7), 7);
  for (std::vector<std::string> words :
       {std::vector<std::string>{"import", "deck.tsv", "--name", "Two"},
        {"rename", "A", "Renamed"},
        {"move", "B", "A"},
        {"remove", "A"},
        {"fix"}}) {
    ToolRun run = RunTopicTool(words);
    EXPECT_EQ(run.status, 0) << words[0] << run.err;
    EXPECT_EQ(run.err.find("removed"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(held)) << words[0];
  }
  EXPECT_EQ(RunTopicTool({"check"}).out.find("temporary"), std::string::npos);
  close(fd);
  EXPECT_NE(RunTopicTool({"check"}).out.find(
                held.substr(2) + ": warning: a temporary file (7 bytes)"),
            std::string::npos);
  EXPECT_EQ(RunTopicTool({"rename", "A", "Once more"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(held));
  UnlinkTemporary(held);
}

}  // namespace
}  // namespace topic_tool
