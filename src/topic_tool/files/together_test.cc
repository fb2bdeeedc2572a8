// Jobs beside the caller run at once, as many as are asked for, also in a
// child forked from a process whose threads it does not have.
#include "topic_tool/files/together.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace topic_tool {
namespace {

// Waits, generously, until `done` holds.
template <typename Condition>
bool Within(Condition done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Jobs that each wait for all the others to have started: they end only
// if every one of them runs at the same time as the rest.
bool AllAtOnce(unsigned count) {
  std::atomic<unsigned> started = 0;
  std::atomic<bool> gaveUp = false;
  std::vector<std::unique_ptr<Aside>> asides;
  for (unsigned k = 0; k < count; ++k) {
    asides.push_back(std::make_unique<Aside>([&] {
      ++started;
      if (!Within([&] { return started == count; })) gaveUp = true;
    }));
    if (!asides.back()->Started()) return false;
  }
  asides.clear();
  return started == count && !gaveUp;
}

TEST(Aside, RunsBesideTheCallerAsManyAsAreAsked) {
  std::atomic<bool> asked = false, answered = false;
  {
    Aside aside([&] {
      if (Within([&] { return asked.load(); })) answered = true;
    });
    ASSERT_TRUE(aside.Started());
    asked = true;
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(AllAtOnce(2 * kMostAtOnce + 1));
  // Between runs of jobs together, as a verb has them.
  std::atomic<int> ran = 0;
  std::vector<std::function<void()>> jobs(5, [&] { ++ran; });
  RunTogether(jobs);
  EXPECT_EQ(ran, 5);
  EXPECT_TRUE(AllAtOnce(3));
}

TEST(Aside, AForkedChildHasThreadsOfItsOwn) {
  ASSERT_TRUE(AllAtOnce(4));  // the parent has workers waiting
  pid_t child = fork();
  if (child == 0) {
    alarm(20);  // a child that waits for threads it lacks is killed
    std::atomic<int> ran = 0;
    std::vector<std::function<void()>> jobs(4, [&] { ++ran; });
    RunTogether(jobs);
    _exit(AllAtOnce(4) && ran == 4 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace topic_tool
