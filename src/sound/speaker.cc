// The player's schedule and the player thread.
#include "sound/speaker.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "console/console.h"

namespace sound {
namespace {

constexpr int kBeepHertz = 800;
constexpr int kBeepPeriods = 64;  // about 0.11 s
constexpr std::int64_t kJoinGraceNanos = 4'000'000;

}  // namespace

std::int64_t PeriodsToNanos(std::int64_t periods) {
  // 128 bits: a run of back-to-back tones may go on for hours.
  __int128 nanos = static_cast<__int128>(periods) * kTimerDivisor *
                   1'000'000'000 / kTimerHertz;
  return static_cast<std::int64_t>(nanos);
}

Speaker::Speaker(console::Clock& clock, std::unique_ptr<ToneSink> sink)
    : clock(clock), sink(std::move(sink)) {
  if (this->sink->Audible()) StartPlayer();
}

Speaker::Speaker(console::Clock& clock, SinkOpener open)
    : clock(clock), opener(open), opened(false) {}

// Called with the lock held, or before the speaker is shared.
void Speaker::StartPlayer() {
  try {
    player = std::thread([this] { PlayerLoop(); });
  } catch (const std::system_error&) {
    // Without a player thread nothing can be heard; the pace stays.
    sink = MakeSilentSink();
    opener = nullptr;
    opened = true;
  }
}

void Speaker::Open() {
  std::lock_guard<std::mutex> lock(mutex);
  if (!opened && !player.joinable()) StartPlayer();
}

Speaker::~Speaker() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    quit = true;
    toHand.clear();
    cutPending = true;
    cut = true;
  }
  wake.notify_all();
  if (player.joinable()) player.join();
}

std::int64_t Speaker::RunNanos(std::int64_t period) const {
  return runStart + PeriodsToNanos(period);
}

void Speaker::DropFinished(std::int64_t now) {
  while (!schedule.empty() && RunNanos(schedule.front().EndPeriod()) <= now) {
    schedule.pop_front();
  }
}

void Speaker::WaitForRoom() {
  std::int64_t deadline;
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::int64_t now = clock.MonotonicNanos();
    DropFinished(now);
    if (schedule.empty()) return;
    // The player counts down once a period, so the condition comes true on
    // the tick at which the last-but-one tone (or the only one) has one
    // period left: then at most one tone waits to start.
    std::size_t last = schedule.size() >= 2 ? schedule.size() - 2 : 0;
    deadline = RunNanos(schedule[last].EndPeriod() - 1);
    if (deadline <= now) return;
  }
  clock.SleepUntil(deadline);
}

void Speaker::Add(int frequency, int periods, bool beep) {
  std::int64_t now = clock.MonotonicNanos();
  // A tone asked for a little late (the program was held up by a loaded
  // machine) still joins the run: the sound runs behind the schedule by
  // more than this.
  DropFinished(now - kJoinGraceNanos);
  std::int64_t first = 0;
  if (schedule.empty()) {
    runStart = now;
  } else {
    first = schedule.back().EndPeriod();
  }
  schedule.push_back({.periods = periods, .firstPeriod = first, .beep = beep});
  if (!opened && !player.joinable()) StartPlayer();
  if (player.joinable()) {
    toHand.push_back({.frequency = frequency,
                      .periods = periods,
                      .firstPeriod = first,
                      .startNanos = RunNanos(first)});
    wake.notify_one();
  }
}

void Speaker::Queue(int frequency, int periods) {
  std::lock_guard<std::mutex> lock(mutex);
  Add(frequency, periods, false);
}

void Speaker::QueueBeep() {
  std::lock_guard<std::mutex> lock(mutex);
  std::int64_t now = clock.MonotonicNanos();
  DropFinished(now);
  // Many bells in one text make one beep, not a long queue.
  if (!schedule.empty() && schedule.back().beep &&
      RunNanos(schedule.back().firstPeriod) > now) {
    return;
  }
  Add(kBeepHertz, kBeepPeriods, true);
}

void Speaker::StopAll() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    schedule.clear();
    if (!player.joinable()) return;
    toHand.clear();
    cutPending = true;
    cut = true;
  }
  wake.notify_one();
}

bool Speaker::Audible() {
  Open();
  std::unique_lock<std::mutex> lock(mutex);
  settled.wait(lock, [this] { return opened; });
  return sink->Audible();
}

std::int64_t Speaker::SilentAt() {
  std::lock_guard<std::mutex> lock(mutex);
  std::int64_t now = clock.MonotonicNanos();
  DropFinished(now);
  if (schedule.empty()) return now;
  return RunNanos(schedule.back().EndPeriod());
}

bool Speaker::Settle(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex);
  return settled.wait_for(lock, limit, [this] {
    return toHand.empty() && !cutPending && !handing;
  });
}

void Speaker::PlayerLoop() {
  if (opener) {
    std::unique_ptr<ToneSink> device = opener(clock);
    if (!device) device = MakeSilentSink();
    std::lock_guard<std::mutex> lock(mutex);
    sink = std::move(device);
    opened = true;
    settled.notify_all();
  }
  std::unique_lock<std::mutex> lock(mutex);
  // While a run plays, how long the sink can wait for its next tone.
  std::optional<std::chrono::nanoseconds> slack;
  auto ready = [this] { return quit || cutPending || !toHand.empty(); };
  for (;;) {
    bool finish = false;
    if (!slack) {
      wake.wait(lock, ready);
    } else if (!wake.wait_for(lock, *slack, ready)) {
      finish = true;  // no tone came to go on with the run
    }
    handing = true;
    if (cutPending) {
      cutPending = false;
      cut = false;
      lock.unlock();
      sink->Cut();
    } else if (quit) {
      return;
    } else if (finish) {
      lock.unlock();
      sink->Finish(cut);
    } else {
      SinkTone tone = toHand.front();
      toHand.pop_front();
      lock.unlock();
      sink->Play(tone, cut);
    }
    slack = sink->Slack();
    lock.lock();
    handing = false;
    settled.notify_all();
  }
}

std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock) {
  return std::make_unique<Speaker>(clock, OpenAlsaSink);
}

}  // namespace sound
