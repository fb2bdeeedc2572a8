// Two folders whose topic lists are links to one list: verbs run in both
// at once take turns on that list, so that neither loses the other's topic,
// and an edit never writes over an import it did not see.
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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;

const std::string kList = "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n";
const std::string kTopic =
    "4\r\none\r\nthe definition of one\r\ntwo\r\nthe definition of two\r\n"
    "three\r\nthe definition of three\r\nfour\r\nthe definition of four\r\n";

std::string Deck(const std::string& mark, int cards = 2000) {
  std::string deck;
  for (int i = 0; i < cards; ++i)
    deck += mark + " " + std::to_string(i) + "\tthe definition of " + mark +
            " " + std::to_string(i) + "\n";
  return deck;
}

bool WaitFor(const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The tool run in `folder`, its standard error into `errPath`.
pid_t Start(const std::string& folder, const std::vector<std::string>& words,
            const std::string& errPath = "/dev/null") {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(3);
    int quiet = open("/dev/null", O_RDWR);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>("quillory-topic")};
    for (const std::string& word : words)
      argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(QUILLORY_TOPIC_BINARY, argv.data());
    _exit(3);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The real list and topics in shared/, and two folders whose list and
// topic files are links to them.
class SharedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* deck : {"one/deck.tsv", "two/deck.tsv"})
      root.Write(deck, Deck(deck));
  }

  void StartAgain() {
    root.Write("shared/DATLOC.DAT", kList);
    root.Write("shared/A.DAT", kTopic);
    root.Write("shared/B.DAT", kTopic);
    for (const std::string& here : {one, two}) {
      for (const auto& entry : std::filesystem::directory_iterator(here)) {
        if (entry.path().extension() != ".tsv")
          std::filesystem::remove(entry.path());
      }
      for (const std::string name : {"DATLOC.DAT", "A.DAT", "B.DAT"})
        std::filesystem::create_symlink("../shared/" + name, here + "/" + name);
    }
  }

  std::string List() const {
    return FileBytes(root.Path() + "/shared/DATLOC.DAT");
  }

  testing_fakes::TempFolder root;
  const std::string one = root.Path() + "/one";
  const std::string two = root.Path() + "/two";
};

bool Holds(const std::string& list, const std::string& record) {
  return list.find("\r\n" + record + "\r\n") != std::string::npos;
}

// A topic added in each folder at once; then one added while the other
// folder renames or removes a topic.
TEST_F(SharedListTest, VerbsAtOnceLoseNothing) {
  struct Other {
    std::vector<std::string> words;
    std::string record;  // in the list after it, or not
    bool held;
  };
  const Other kOthers[] = {
      {{"import", "deck.tsv", "--name", "Second"},
       "Second\r\nSECOND.DAT",
       true},
      {{"rename", "A", "Renamed"}, "Renamed\r\nA.DAT", true},
      {{"remove", "B"}, "B\r\nB.DAT", false},
  };
  for (int round = 0; round < 18; ++round) {
    const Other& other = kOthers[round % 3];
    SCOPED_TRACE(::testing::Message() << round << " " << other.words[0]);
    StartAgain();
    pid_t first = Start(one, {"import", "deck.tsv", "--name", "First"});
    pid_t second = Start(two, other.words);
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Wait(second), 0);
    std::string list = List();
    EXPECT_TRUE(Holds(list, "First\r\nFIRST.DAT")) << list;
    EXPECT_EQ(Holds(list, other.record), other.held) << list;
  }
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(".quillory-topic.")) found.push_back(name);
  }
  return found;
}

// An edit in one folder, its editor waiting, while the other replaces the
// topic, whole or stopped by a signal on its way: the edit writes nothing
// over a new version and keeps its text, and writes over the old one; no
// temporary stays.
TEST_F(SharedListTest, AnEditNeverWritesOverAnImportMeanwhile) {
  const std::string started = root.Path() + "/started";
  const std::string go = root.Path() + "/go";
  const std::string shared = root.Path() + "/shared";
  root.Write("editor.sh", "#!/bin/sh\n: > '" + started + "'\nread line < '" +
                              go + "'\nsed -i s/definition/meaning/ \"$1\"\n");
  const std::string editor = root.Path() + "/editor.sh";
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  setenv("VISUAL", editor.c_str(), 1);
  setenv("TMPDIR", root.Path().c_str(), 1);
  root.Write("two/big.tsv", Deck("big", 30000));
  std::mt19937 random(3);
  int kept = 0, written = 0;
  for (int round = 0; round < 20; ++round) {
    const int signal =
        std::vector<int>{0, SIGINT, SIGTERM, SIGHUP, SIGKILL}[round % 5];
    SCOPED_TRACE(::testing::Message() << round << " signal " << signal);
    StartAgain();
    std::filesystem::remove(started);
    pid_t edit = Start(one, {"edit", "A"}, root.Path() + "/edit.err");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(started); }));
    pid_t import = Start(two, {"import", "big.tsv", "--replace", "A"});
    int status = 0;
    bool reaped = false;
    if (signal != 0) {
      ASSERT_TRUE(WaitFor([&] {
        reaped = reaped || waitpid(import, &status, WNOHANG) == import;
        return reaped || !Temporaries(shared).empty();
      }));
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
      if (!reaped) kill(import, signal);
    }
    if (!reaped) waitpid(import, &status, 0);
    EXPECT_TRUE(signal != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    const std::string before = FileBytes(shared + "/A.DAT");
    int fd = -1;
    ASSERT_TRUE(WaitFor([&] {
      fd = open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return fd >= 0;
    }));
    EXPECT_EQ(write(fd, "\n", 1), 1);
    close(fd);
    std::string said = FileBytes(root.Path() + "/edit.err");
    if (before == kTopic) {
      ++written;
      EXPECT_EQ(Wait(edit), 0) << said;
      EXPECT_NE(FileBytes(shared + "/A.DAT").find("the meaning of one"),
                std::string::npos);
    } else {
      ++kept;
      EXPECT_EQ(Wait(edit), 1);
      EXPECT_EQ(FileBytes(shared + "/A.DAT"), before);
      said = FileBytes(root.Path() + "/edit.err");
      std::size_t at = said.find("your text is kept in ");
      ASSERT_NE(at, std::string::npos) << said;
      std::string text = said.substr(at + 21);
      text = text.substr(0, text.find('\n'));
      EXPECT_NE(FileBytes(text).find("the meaning of one"), std::string::npos);
      std::filesystem::remove(text);
    }
    EXPECT_EQ(Temporaries(shared), std::vector<std::string>{});
  }
  std::printf("the edit kept its text %d times, wrote %d times\n", kept,
              written);
  EXPECT_GT(kept, 0);
  unsetenv("VISUAL");
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace topic_tool
