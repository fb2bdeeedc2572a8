// A few threads, started when first wanted with pthread_create (whose
// failure is a value to act on rather than an exception) and kept for the
// rest of the run: starting a thread costs about as much as a stretch of a
// file takes to read.
#include "topic_tool/files/together.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

#include <pthread.h>

namespace topic_tool {
namespace {

struct Pool {
  std::mutex mutex;
  std::condition_variable work;  // there are jobs to take
  std::condition_variable done;  // the last job taken has ended
  std::condition_variable asideEnded;
  const std::vector<std::function<void()>>* jobs = nullptr;
  std::size_t next = 0;     // the next job to take
  std::size_t running = 0;  // jobs taken that have not ended
  unsigned workers = 0;
  unsigned idle = 0;                 // workers waiting for work
  std::deque<Aside::State*> asides;  // jobs beside, not yet taken
};

Pool* thePool = nullptr;
Pool* forgotten = nullptr;

// A child forked from a process with workers has none of them: it starts
// with a pool of its own. The old one is kept, as it was: its lock may be
// held by a thread the child does not have.
void ForgetWorkers() {
  forgotten = thePool;
  thePool = new Pool;
}

// Never destroyed: the workers wait on it until the process ends.
Pool& ThePool() {
  static bool made = [] {
    thePool = new Pool;
    pthread_atfork(nullptr, nullptr, ForgetWorkers);
    return true;
  }();
  (void)made;
  return *thePool;
}

bool JobsLeft(const Pool& pool) {
  return pool.jobs != nullptr && pool.next < pool.jobs->size();
}

// Takes and runs jobs while there are any. REQUIRES: `lock` holds the
// pool's mutex, as it does again on return.
void TakeJobs(Pool& pool, std::unique_lock<std::mutex>& lock) {
  while (JobsLeft(pool)) {
    const std::function<void()>& job = (*pool.jobs)[pool.next++];
    ++pool.running;
    lock.unlock();
    job();
    lock.lock();
    if (--pool.running == 0 && !JobsLeft(pool)) pool.done.notify_all();
  }
}

void* Work(void*) {
  Pool& pool = ThePool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  for (;;) {
    ++pool.idle;
    pool.work.wait(lock,
                   [&] { return !pool.asides.empty() || JobsLeft(pool); });
    --pool.idle;
    if (!pool.asides.empty()) {
      Aside::State* aside = pool.asides.front();
      pool.asides.pop_front();
      lock.unlock();
      aside->job();
      lock.lock();
      aside->ended = true;
      pool.asideEnded.notify_all();
    } else {
      TakeJobs(pool, lock);
    }
  }
}

bool StartWorker(Pool& pool) {
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Work, nullptr) != 0) return false;
  pthread_detach(thread);
  ++pool.workers;
  return true;
}

}  // namespace

unsigned JobsFor(std::size_t work, std::size_t least) {
  std::size_t worth = least == 0 ? work : work / least;
  return static_cast<unsigned>(std::clamp<std::size_t>(worth, 1, kMostAtOnce));
}

void RunTogether(const std::vector<std::function<void()>>& jobs) {
  Pool& pool = ThePool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  // A job that runs jobs of its own runs them itself.
  if (jobs.size() < 2 || pool.jobs != nullptr) {
    lock.unlock();
    for (const std::function<void()>& job : jobs) job();
    return;
  }
  auto wanted = static_cast<unsigned>(
      std::min<std::size_t>(jobs.size() - 1, kMostAtOnce));
  while (pool.workers < wanted && StartWorker(pool)) {
  }
  pool.jobs = &jobs;
  pool.next = 0;
  pool.work.notify_all();
  TakeJobs(pool, lock);
  pool.done.wait(lock, [&] { return pool.running == 0; });
  pool.jobs = nullptr;
}

Aside::Aside(std::function<void()> job) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> lock(pool.mutex);
  if (pool.idle <= pool.asides.size() && !StartWorker(pool)) return;
  state_ = std::make_unique<State>();
  state_->job = std::move(job);
  pool.asides.push_back(state_.get());
  pool.work.notify_all();
}

Aside::~Aside() {
  if (state_ == nullptr) return;
  Pool& pool = ThePool();
  std::unique_lock<std::mutex> lock(pool.mutex);
  pool.asideEnded.wait(lock, [&] { return state_->ended; });
}

}  // namespace topic_tool
