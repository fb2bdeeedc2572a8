// An import killed at any moment (SIGKILL, so nothing of the tool runs on
// the way out) leaves the old topic list or the new one, never a broken one,
// and never a list that names a topic file not yet there.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;

const std::string kOldList = "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\nextra\r\n";

std::string Deck() {
  std::string deck;
  for (int i = 0; i < 4000; ++i)
    deck += "term " + std::to_string(i) + "\tthe definition of term " +
            std::to_string(i) + "\n";
  return deck;
}

void StartAgain(const testing_fakes::TempFolder& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    std::string name = entry.path().filename().string();
    if (name != "deck.tsv") std::filesystem::remove(entry.path());
  }
  folder.Write("DATLOC.DAT", kOldList);
}

// `replace`: the import writes over topic B instead of adding one.
pid_t StartImport(const std::string& folder, bool replace = false) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(3);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    if (replace) {
      execl(QUILLORY_TOPIC_BINARY, "quillory-topic", "import", "deck.tsv",
            "--replace", "B", static_cast<char*>(nullptr));
    } else {
      execl(QUILLORY_TOPIC_BINARY, "quillory-topic", "import", "deck.tsv",
            "--name", "Killed", static_cast<char*>(nullptr));
    }
    _exit(3);
  }
  return child;
}

TEST(ImportKilled, LeavesTheOldListOrTheNewOne) {
  testing_fakes::TempFolder folder;
  folder.Write("deck.tsv", Deck());
  StartAgain(folder);

  // One whole import: its time, and the files it leaves.
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(StartImport(folder.Path()), &status, 0);
  auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string newList = FileBytes(folder.Path() + "/DATLOC.DAT");
  const std::string topic = FileBytes(folder.Path() + "/KILLED.DAT");
  ASSERT_NE(newList, kOldList);

  std::mt19937 random(7);
  long span =
      std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 /
      2;
  int old = 0, renewed = 0;
  for (int round = 0; round < 80; ++round) {
    StartAgain(folder);
    pid_t child = StartImport(folder.Path());
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % (span + 1)));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    std::string list = FileBytes(folder.Path() + "/DATLOC.DAT");
    std::string written = FileBytes(folder.Path() + "/KILLED.DAT");
    if (list == kOldList) {
      ++old;
      // The topic file may be in place already, but only whole.
      EXPECT_TRUE(written.empty() || written == topic) << round;
    } else {
      ++renewed;
      EXPECT_EQ(list, newList) << round;
      EXPECT_EQ(written, topic) << round;
    }
  }
  // The kills fell before and after the list's rename.
  std::printf("killed %d times before the list changed, %d after\n", old,
              renewed);
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
}

// A topic replaced: the list never changes, and the topic's file is the old
// one or the new one, whole.
TEST(ImportKilled, LeavesTheOldTopicOrTheNewOne) {
  testing_fakes::TempFolder folder;
  folder.Write("deck.tsv", Deck());
  const std::string oldTopic = "1\r\nold\r\ncard\r\n";
  auto again = [&] {
    StartAgain(folder);
    folder.Write("B.DAT", oldTopic);
  };
  again();
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(StartImport(folder.Path(), true), &status, 0);
  auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string newTopic = FileBytes(folder.Path() + "/B.DAT");
  ASSERT_NE(newTopic, oldTopic);

  std::mt19937 random(11);
  long span =
      std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 /
      2;
  int old = 0, renewed = 0;
  for (int round = 0; round < 60; ++round) {
    again();
    pid_t child = StartImport(folder.Path(), true);
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % (span + 1)));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_EQ(FileBytes(folder.Path() + "/DATLOC.DAT"), kOldList) << round;
    std::string topic = FileBytes(folder.Path() + "/B.DAT");
    if (topic == oldTopic) {
      ++old;
    } else {
      ++renewed;
      EXPECT_EQ(topic, newTopic) << round;
    }
  }
  std::printf("killed %d times before the topic changed, %d after\n", old,
              renewed);
  EXPECT_GT(old, 0);
}

}  // namespace
}  // namespace topic_tool
