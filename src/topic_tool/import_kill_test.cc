// A verb killed at any moment (SIGKILL, so nothing of the tool runs on the
// way out) leaves each file it writes old or new, never broken: the old
// topic list or the new one, and never a list that names a topic file not
// yet there.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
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

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using Files = std::map<std::string, std::string>;

const std::string kOldList = "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\nextra\r\n";

std::string Deck() {
  std::string deck;
  for (int i = 0; i < 4000; ++i)
    deck += "term " + std::to_string(i) + "\tthe definition of term " +
            std::to_string(i) + "\n";
  return deck;
}

// A topic of 4000 cards, with its lines ended as `lineEnd` says.
std::string Topic(const char* lineEnd) {
  std::string topic = std::string("4000") + lineEnd;
  for (int i = 0; i < 4000; ++i)
    topic += "term " + std::to_string(i) + lineEnd + "the definition of term " +
             std::to_string(i) + lineEnd;
  return topic;
}

void StartAgain(const testing_fakes::TempFolder& folder, const Files& files) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    std::filesystem::remove_all(entry.path());
  for (const auto& [name, bytes] : files) folder.Write(name, bytes);
}

pid_t Start(const std::string& folder, const std::vector<std::string>& words) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(3);
    // The editor of `edit` changes the text on its own; its temporary file
    // stays in the folder, which each round empties.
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

struct KilledVerb {
  std::vector<std::string> words;
  Files files;                       // the folder before
  std::vector<std::string> watched;  // the files it may write
};

void KillAtRandom(const KilledVerb& verb) {
  SCOPED_TRACE(verb.words[0]);
  testing_fakes::TempFolder folder;
  StartAgain(folder, verb.files);

  // One whole run: its time, and the files it leaves.
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(Start(folder.Path(), verb.words), &status, 0);
  auto whole = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Files after;
  for (const std::string& name : verb.watched)
    after[name] = FileBytes(folder.Path() + "/" + name);

  std::mt19937 random(7);
  long span =
      std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 3 /
      2;
  int old = 0, renewed = 0;
  for (int round = 0; round < 60; ++round) {
    StartAgain(folder, verb.files);
    pid_t child = Start(folder.Path(), verb.words);
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % (span + 1)));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    bool allOld = true;
    for (const std::string& name : verb.watched) {
      std::string now = FileBytes(folder.Path() + "/" + name);
      const std::string& before =
          verb.files.count(name) ? verb.files.at(name) : "";
      EXPECT_TRUE(now == before || now == after[name]) << name << round;
      allOld = allOld && now == before;
    }
    (allOld ? old : renewed) += 1;
  }
  std::printf("%s killed %d times before a file changed, %d after\n",
              verb.words[0].c_str(), old, renewed);
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
}

TEST(VerbKilled, LeavesEachFileOldOrNew) {
  const std::string kTopic = Topic("\r\n");
  const Files kFolder = {
      {"DATLOC.DAT", kOldList}, {"A.DAT", kTopic}, {"B.DAT", kTopic}};
  const KilledVerb kVerbs[] = {
      {.words = {"remove", "A"}, .files = kFolder, .watched = {"DATLOC.DAT"}},
      {.words = {"move", "B", "A"},
       .files = kFolder,
       .watched = {"DATLOC.DAT"}},
      {.words = {"rename", "A", "Renamed"},
       .files = kFolder,
       .watched = {"DATLOC.DAT"}},
      {.words = {"fix"},
       .files = {{"DATLOC.DAT", "2\nA\nA.DAT\nB\nB.DAT\n"},
                 {"A.DAT", Topic("\n")},
                 {"B.DAT", kTopic}},
       .watched = {"DATLOC.DAT", "A.DAT", "B.DAT"}},
      {.words = {"edit", "A"},
       .files = kFolder,
       .watched = {"DATLOC.DAT", "A.DAT"}},
  };
  for (const KilledVerb& verb : kVerbs) KillAtRandom(verb);
}

TEST(ImportKilled, LeavesTheOldListOrTheNewOne) {
  testing_fakes::TempFolder folder;
  const Files kStart = {{"deck.tsv", Deck()}, {"DATLOC.DAT", kOldList}};
  StartAgain(folder, kStart);
  const std::vector<std::string> kImport = {"import", "deck.tsv", "--name",
                                            "Killed"};

  // One whole import: its time, and the files it leaves.
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(Start(folder.Path(), kImport), &status, 0);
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
    StartAgain(folder, kStart);
    pid_t child = Start(folder.Path(), kImport);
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
  const std::string oldTopic = "1\r\nold\r\ncard\r\n";
  const Files kStart = {
      {"deck.tsv", Deck()}, {"DATLOC.DAT", kOldList}, {"B.DAT", oldTopic}};
  auto again = [&] { StartAgain(folder, kStart); };
  again();
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  waitpid(Start(folder.Path(), {"import", "deck.tsv", "--replace", "B"}),
          &status, 0);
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
    pid_t child =
        Start(folder.Path(), {"import", "deck.tsv", "--replace", "B"});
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
