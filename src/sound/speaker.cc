// The player's schedule and the player thread.
#include "sound/speaker.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "sound/tone_timing.h"

namespace sound {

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
    : clock(clock), opener(open) {}

void Speaker::StartPlayer() {
  state = opener ? PlayerState::kOpening : PlayerState::kIdle;
  try {
    player = std::thread([this] { PlayerLoop(); });
  } catch (const std::system_error&) {
    // Without a player thread nothing can be heard; the pace stays.
    sink = MakeSilentSink();
    opener = nullptr;
    state = PlayerState::kNone;
  }
}

void Speaker::Open() {
  std::lock_guard<std::mutex> lock(mutex);
  if (opener && state == PlayerState::kNone) StartPlayer();
}

Speaker::~Speaker() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!player.joinable()) return;
    orders.clear();
    orders.push_back({.event = PlayerEvent::kCut, .tone = {}});
    orders.push_back({.event = PlayerEvent::kQuit, .tone = {}});
    cutting = true;
  }
  wake.notify_all();
  player.join();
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
  std::int64_t now = clock.MonotonicNanos();
  DropFinished(now);
  if (schedule.empty()) return;
  // The player counts down once a period, so the condition comes true on the
  // tick at which the last-but-one tone (or the only one) has one period
  // left: then at most one tone waits to start.
  std::size_t last = schedule.size() >= 2 ? schedule.size() - 2 : 0;
  std::int64_t deadline = RunNanos(schedule[last].EndPeriod() - 1);
  if (deadline > now) clock.SleepUntil(deadline);
}

void Speaker::Send(Order order) {
  orders.push_back(order);
  wake.notify_one();
}

void Speaker::Add(int frequency, int periods, bool beep) {
  std::int64_t now = clock.MonotonicNanos();
  DropFinished(now - kJoinGraceMicros * 1000);
  std::int64_t first = 0;
  if (schedule.empty()) {
    runStart = now;
  } else {
    first = schedule.back().EndPeriod();
  }
  schedule.push_back({.periods = periods, .firstPeriod = first, .beep = beep});
  std::lock_guard<std::mutex> lock(mutex);
  if (opener && state == PlayerState::kNone) StartPlayer();
  if (player.joinable()) {
    Send({.event = PlayerEvent::kTone,
          .tone = {.frequency = frequency,
                   .periods = periods,
                   .firstPeriod = first,
                   .startNanos = RunNanos(first)}});
  }
}

void Speaker::Queue(int frequency, int periods) {
  Add(frequency, periods, false);
}

void Speaker::QueueBeep() {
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
  schedule.clear();
  std::lock_guard<std::mutex> lock(mutex);
  if (!player.joinable()) return;
  std::erase_if(orders,
                [](const Order& o) { return o.event == PlayerEvent::kTone; });
  // Cuts not yet carried out make one.
  if (orders.empty()) Send({.event = PlayerEvent::kCut, .tone = {}});
  cutting = true;
}

bool Speaker::Audible() {
  Open();
  std::unique_lock<std::mutex> lock(mutex);
  settled.wait(lock, [this] { return state != PlayerState::kOpening; });
  return sink->Audible();
}

Speaker::PlayerAction Speaker::Transition(PlayerState state,
                                          PlayerEvent event) {
  using enum PlayerAction;
  // Rows: the states in which the player waits; columns: the events.
  static constexpr PlayerAction kTable[2][4] = {
      //            kTone  kCut  kQuit kRunOut
      /* kIdle  */ {kPlay, kCut, kEnd, kEnd},
      /* kInRun */ {kPlay, kCut, kEnd, kFinish},
  };
  if (state != PlayerState::kIdle && state != PlayerState::kInRun) return kEnd;
  return kTable[state == PlayerState::kInRun][static_cast<int>(event)];
}

void Speaker::PlayerLoop() {
  if (opener) {
    std::unique_ptr<ToneSink> device = opener(clock);
    if (!device) device = MakeSilentSink();
    std::lock_guard<std::mutex> lock(mutex);
    sink = std::move(device);
    state = PlayerState::kIdle;
    settled.notify_all();
  }
  // While a run plays, how long the sink can wait for its next tone.
  std::chrono::nanoseconds slack{0};
  std::unique_lock<std::mutex> lock(mutex);
  auto ready = [this] { return !orders.empty(); };
  for (;;) {
    if (state == PlayerState::kIdle) wake.wait(lock, ready);
    PlayerEvent event = PlayerEvent::kRunOut;
    if (state == PlayerState::kIdle || wake.wait_for(lock, slack, ready)) {
      event = orders.front().event;
    }
    PlayerAction action = Transition(state, event);
    if (action == PlayerAction::kEnd) {
      state = PlayerState::kEnded;
      settled.notify_all();
      return;
    }
    SinkTone tone;
    if (event != PlayerEvent::kRunOut) {
      tone = orders.front().tone;
      orders.pop_front();
    }
    if (event == PlayerEvent::kCut) cutting = false;
    state = PlayerState::kBusy;
    lock.unlock();
    switch (action) {
      case PlayerAction::kPlay:
        sink->Play(tone, cutting);
        break;
      case PlayerAction::kCut:
        sink->Cut();
        break;
      case PlayerAction::kFinish:
        sink->Finish(cutting);
        break;
      case PlayerAction::kEnd:
        break;
    }
    std::optional<std::chrono::nanoseconds> left = sink->Slack();
    lock.lock();
    state = left ? PlayerState::kInRun : PlayerState::kIdle;
    if (left) slack = *left;
    settled.notify_all();
  }
}

std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock) {
  return std::make_unique<Speaker>(clock, OpenAlsaSink);
}

}  // namespace sound
