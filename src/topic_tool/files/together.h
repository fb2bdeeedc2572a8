// Running a verb's independent jobs at the same time: a topic of tens of
// thousands of cards is read and checked in stretches, one per core, so
// that `check` takes little longer than the program's own load.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace topic_tool {

// Work is cut into at most this many jobs; the caller's thread and as many
// others run them.
inline constexpr unsigned kMostAtOnce = 8;

// How many jobs are worth making for `work` units of which each job should
// have at least `least`: at least 1, at most kMostAtOnce. Not bounded by
// the cores, so that a file is cut the same way on every machine; more
// threads than cores cost next to nothing at this number.
unsigned JobsFor(std::size_t work, std::size_t least);

// Runs every job and returns once all have ended: on the caller's thread
// and on up to kMostAtOnce others, kept from one call to the next. With
// no thread to be had, the caller runs them all, so that a machine out of
// threads is slower and nothing else; so it does a job's own call.
void RunTogether(const std::vector<std::function<void()>>& jobs);

// A job run beside the caller on one of those threads, which it keeps
// until the job ends, as the pieces of an import are encoded and read back
// while they are written. Where no thread can be had it is not run at all:
// the caller then does without it. Going, it waits for the job.
class Aside {
 public:
  explicit Aside(std::function<void()> job);
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;
  ~Aside();

  bool Started() const { return state_ != nullptr; }

  struct State {
    std::function<void()> job;
    bool ended = false;  // under the pool's lock
  };

 private:
  std::unique_ptr<State> state_;
};

}  // namespace topic_tool
