// A topic cut short by another process while the program reads it: the
// program says so in its own report, and never dies of a signal.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "testing/temp_files.h"

namespace control {
namespace {

constexpr int kTerms = 32767;

std::string BigTopic() {
  std::string bytes = std::to_string(kTerms) + "\r\n";
  for (int i = 1; i <= kTerms; ++i) {
    bytes += "term " + std::to_string(i) + "\r\n";
    bytes += "\"the definition of term " + std::to_string(i) +
             ", long enough to fill a row or two of the screen\"\r\n";
  }
  return bytes;
}

// Cuts `path` to half its size and writes the rest back, again and again,
// until killed. Returns the process.
pid_t StartCutting(const std::string& path, const std::string& bytes) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int fd = open(path.c_str(), O_WRONLY);
  std::size_t half = bytes.size() / 2;
  timespec pause{.tv_sec = 0, .tv_nsec = 500'000};
  for (;;) {
    if (ftruncate(fd, static_cast<off_t>(half)) != 0) _exit(2);
    if (pwrite(fd, bytes.data() + half, bytes.size() - half,
               static_cast<off_t>(half)) < 0)
      _exit(2);
    nanosleep(&pause, nullptr);
  }
}

// Stops the cutter however the test ends.
struct Cutter {
  pid_t pid;
  ~Cutter() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

struct ProgramRun {
  int status = 0;  // as waitpid gives it
  std::string out;
};

// The program in `folder` on the keys `keys`, its output kept.
ProgramRun RunProgram(const std::string& folder, const std::string& keys) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {.status = -1, .out = {}};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(in[1]);
    close(out[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(QUILLORY_BINARY, "quillory", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  bool written = write(in[1], keys.data(), keys.size()) ==
                 static_cast<ssize_t>(keys.size());
  close(in[1]);
  ProgramRun run;
  char block[4096];
  for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0;)
    run.out.append(block, static_cast<std::size_t>(n));
  close(out[0]);
  waitpid(pid, &run.status, 0);
  if (!written) run.status = -1;
  return run;
}

TEST(TruncatedTopic, IsInputPastEndOfFileNeverASignal) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", "1\r\nBig\r\nBIG.DAT\r\n");
  const std::string topic = BigTopic();
  folder.Write("BIG.DAT", topic);
  Cutter cutter{StartCutting(folder.Path() + "/BIG.DAT", topic)};
  ASSERT_GT(cutter.pid, 0);
  int cut = 0;
  for (int round = 0; round < 20; ++round) {
    ProgramRun run = RunProgram(folder.Path(), "nsa");
    ASSERT_FALSE(WIFSIGNALED(run.status))
        << "round " << round << ": signal " << WTERMSIG(run.status);
    ASSERT_TRUE(WIFEXITED(run.status)) << round;
    // Read whole, the first question and the normal end at the end of the
    // keys; cut short, the report of a file that ends too soon.
    if (WEXITSTATUS(run.status) == 0) {
      EXPECT_NE(run.out.find("term 1"), std::string::npos) << round;
    } else {
      ++cut;
      EXPECT_EQ(WEXITSTATUS(run.status), 1) << round;
      EXPECT_NE(run.out.find("Input past end of file in module"),
                std::string::npos)
          << round;
    }
  }
  RecordProperty("cut", cut);
}

}  // namespace
}  // namespace control
