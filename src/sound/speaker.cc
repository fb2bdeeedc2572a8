// The player's schedule and the player thread. The thread makes every call
// that can block on a sound server (open, write, drain, close); the program's
// thread only ever waits for it with a time limit.
#include "sound/speaker.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "sound/tone_timing.h"

namespace sound {

std::int64_t PeriodsToNanos(std::int64_t periods) {
  // 128 bits: a run of back-to-back tones may go on for hours.
  __int128 nanos = static_cast<__int128>(periods) * kTimerDivisor *
                   1'000'000'000 / kTimerHertz;
  return static_cast<std::int64_t>(nanos);
}

// The player's states. It waits for an order while idle (at most until the
// quiet close when a device is open), and while in a run at most as long as
// the sink's slack; it carries out one order at a time while busy.
enum class PlayerState { kIdle, kOpening, kInRun, kBusy, kEnded };
// What the player is asked to do, or finds it must do when a wait runs out.
enum class PlayerEvent { kTone, kCut, kOpen, kQuit, kRunOut, kQuiet };

struct Order {
  PlayerEvent event;
  SinkTone tone;              // for kTone
  std::uint64_t returns = 0;  // the device's returns before it was given
};

struct Speaker::Player {
  Player(console::Clock& clock, std::unique_ptr<ToneSink> sink,
         SinkOpener opener, PlayerRules rules)
      : clock(clock), opener(opener), rules(rules), sink(std::move(sink)) {}

  console::Clock& clock;
  const SinkOpener opener;
  const PlayerRules rules;

  // Under the lock. The sink is set and taken away under it, and used by
  // the player outside it; Audible reads it under the lock.
  std::mutex mutex;
  std::condition_variable wake;     // for the player
  std::condition_variable settled;  // for the program's waits
  PlayerState state = PlayerState::kIdle;
  std::deque<Order> orders;
  std::unique_ptr<ToneSink> sink;
  bool tried = false;  // an open has been tried
  // How often the device came back: opened, heard again after a failure,
  // or taking sound again after a stall.
  std::uint64_t returns = 0;
  bool closedQuiet = false;  // heard, then closed for quiet
  // Raised with every cut order and lowered when the player takes it: the
  // one thing a sink busy with a tone looks at, between its writes.
  std::atomic<bool> cutting{false};

  // The player's own.
  std::int64_t lastTry = 0;  // when an open last failed
  bool dropping = false;     // a tone of the run was not played
  std::optional<std::chrono::steady_clock::time_point> quietAt;

  void Send(Order order) {
    order.returns = returns;
    orders.push_back(order);
    wake.notify_one();
  }
};

namespace {

using Player = Speaker::Player;

// Replaces the sink, closing the old one outside the lock: a close may
// wait on a server that does not answer.
void SwapSink(Player& p, std::unique_ptr<ToneSink> next) {
  std::unique_ptr<ToneSink> old;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    old = std::move(p.sink);
    p.sink = std::move(next);
  }
  old.reset();
}

// A sink to play on: the open one, or the device opened now. A device
// that is not there is tried again at most once every kReopenInterval,
// unless `now` (a new pass turned sound on, or it was closed for quiet).
bool HaveSink(Player& p, bool now) {
  if (p.sink && (!now || p.sink->Audible())) return true;
  if (!p.opener) return p.sink != nullptr;
  std::int64_t at = p.clock.MonotonicNanos();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    bool due =
        now || p.closedQuiet || !p.tried ||
        at - p.lastTry >= std::chrono::nanoseconds(kReopenInterval).count();
    if (!due) return false;
    p.state = PlayerState::kOpening;
  }
  SwapSink(p, nullptr);
  std::unique_ptr<ToneSink> opened = p.opener(p.clock);
  bool ok = opened != nullptr;
  SwapSink(p, std::move(opened));
  std::lock_guard<std::mutex> lock(p.mutex);
  p.tried = true;
  p.closedQuiet = false;
  if (!ok) p.lastTry = at;
  if (ok) ++p.returns;
  p.state = PlayerState::kBusy;
  p.settled.notify_all();
  return ok;
}

// A tone that waited while the device came back, and whose time has passed
// by more than its own length, is not played, nor is the rest of its run:
// the first tone heard after a return is a whole one. A tone that waited
// only while the device took its time (a server that plays a stream late
// keeps its writes waiting) is played as ever.
bool Held(Player& p, const Order& order) {
  const SinkTone& tone = order.tone;
  if (tone.firstPeriod == 0) p.dropping = false;
  if (p.dropping || !p.rules.dropLate) return p.dropping;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (order.returns == p.returns) return false;
  }
  std::int64_t length = PeriodsToNanos(tone.firstPeriod + tone.periods) -
                        PeriodsToNanos(tone.firstPeriod);
  p.dropping = p.clock.MonotonicNanos() - tone.startNanos > length;
  return p.dropping;
}

void CarryOut(Player& p, const Order& order) {
  switch (order.event) {
    case PlayerEvent::kTone: {
      // Even a tone that is not played tries the device again: the next
      // run then finds it.
      bool held = Held(p, order);
      if (!HaveSink(p, false)) {
        p.dropping = true;
      } else if (!held) {
        p.sink->Play(order.tone, p.cutting);
      }
      return;
    }
    case PlayerEvent::kCut:
      if (p.sink) p.sink->Cut();
      return;
    case PlayerEvent::kOpen:
      HaveSink(p, true);
      return;
    case PlayerEvent::kRunOut:
      if (p.sink) p.sink->Finish(p.cutting);
      return;
    case PlayerEvent::kQuiet: {
      // Marked before the device goes, so that no one asking meanwhile
      // finds it neither open nor closed for quiet.
      {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.closedQuiet = true;
      }
      SwapSink(p, nullptr);
      return;
    }
    case PlayerEvent::kQuit:
      // The device is closed here, not by whoever drops the player last:
      // the end waits for this thread only so long.
      SwapSink(p, nullptr);
      return;
  }
}

// The next order, or what the player must do when its wait runs out.
Order NextOrder(Player& p, std::unique_lock<std::mutex>& lock,
                std::chrono::nanoseconds slack) {
  auto ready = [&p] { return !p.orders.empty(); };
  bool got = true;
  PlayerEvent timeout = PlayerEvent::kRunOut;
  if (p.state == PlayerState::kInRun) {
    got = p.wake.wait_for(lock, slack, ready);
  } else if (p.quietAt) {
    timeout = PlayerEvent::kQuiet;
    got = p.wake.wait_until(lock, *p.quietAt, ready);
  } else {
    p.wake.wait(lock, ready);
  }
  if (!got) return {.event = timeout, .tone = {}};
  Order order = p.orders.front();
  p.orders.pop_front();
  return order;
}

void PlayerLoop(const std::shared_ptr<Player>& shared) {
  Player& p = *shared;
  // While a run plays, how long the sink can wait for its next tone.
  std::chrono::nanoseconds slack{0};
  std::unique_lock<std::mutex> lock(p.mutex);
  for (;;) {
    Order order = NextOrder(p, lock, slack);
    if (order.event == PlayerEvent::kCut) p.cutting = false;
    p.state = PlayerState::kBusy;
    lock.unlock();
    bool heard = p.sink && p.sink->Audible();
    std::uint64_t before = p.sink ? p.sink->Returns() : 0;
    CarryOut(p, order);
    std::optional<std::chrono::nanoseconds> left;
    if (p.sink && order.event != PlayerEvent::kQuit) left = p.sink->Slack();
    bool back =
        p.sink && p.sink->Audible() && (!heard || p.sink->Returns() != before);
    lock.lock();
    if (back) ++p.returns;
    if (order.event == PlayerEvent::kQuit) {
      p.state = PlayerState::kEnded;
      p.settled.notify_all();
      return;
    }
    p.state = left ? PlayerState::kInRun : PlayerState::kIdle;
    if (left) slack = *left;
    // Quiet is counted from the end of the last sound, and only for a
    // device that can be opened again.
    if (order.event == PlayerEvent::kQuiet) p.quietAt.reset();
    if (!left && p.sink && p.opener && order.event != PlayerEvent::kCut &&
        order.event != PlayerEvent::kQuiet) {
      p.quietAt = std::chrono::steady_clock::now() + p.rules.quietClose;
    }
    p.settled.notify_all();
  }
}

}  // namespace

Speaker::Speaker(console::Clock& clock, std::unique_ptr<ToneSink> sink,
                 PlayerRules rules)
    : clock(clock) {
  bool audible = sink->Audible();
  player = std::make_shared<Player>(clock, std::move(sink), nullptr, rules);
  std::lock_guard<std::mutex> lock(player->mutex);
  if (audible) StartPlayer();
}

Speaker::Speaker(console::Clock& clock, SinkOpener open, PlayerRules rules)
    : clock(clock),
      player(std::make_shared<Player>(clock, nullptr, open, rules)) {}

void Speaker::StartPlayer() {
  if (thread.joinable() || player->state == PlayerState::kEnded) return;
  try {
    thread = std::thread([shared = player] { PlayerLoop(shared); });
  } catch (const std::system_error&) {
    // Without a player thread nothing can be heard; the pace stays.
    player->state = PlayerState::kEnded;
  }
}

void Speaker::Open() {
  std::lock_guard<std::mutex> lock(player->mutex);
  if (!player->opener) return;
  StartPlayer();
  if (thread.joinable())
    player->Send({.event = PlayerEvent::kOpen, .tone = {}});
}

bool Speaker::Stop(std::chrono::nanoseconds limit) {
  Player& p = *player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (!thread.joinable()) return true;
  // An open already asked for is still made, within the wait: a device
  // that opens and closes at once with the program shows it does both.
  std::erase_if(p.orders,
                [](const Order& o) { return o.event != PlayerEvent::kOpen; });
  p.Send({.event = PlayerEvent::kCut, .tone = {}});
  p.Send({.event = PlayerEvent::kQuit, .tone = {}});
  p.cutting = true;
  bool ended = p.settled.wait_for(
      lock, limit, [&p] { return p.state == PlayerState::kEnded; });
  lock.unlock();
  if (ended) {
    thread.join();
  } else {
    // Held in a call that may never return: it keeps its share of the
    // player, and the process ends around it.
    thread.detach();
  }
  return ended;
}

Speaker::~Speaker() { Stop(kEndWait); }

std::int64_t Speaker::RunNanos(std::int64_t period) const {
  return runStart + PeriodsToNanos(period);
}

void Speaker::DropFinished(std::int64_t now) {
  while (!schedule.empty() && RunNanos(schedule.front().EndPeriod()) <= now) {
    schedule.pop_front();
  }
}

std::int64_t Speaker::SilentAt() {
  std::int64_t now = clock.MonotonicNanos();
  DropFinished(now);
  if (schedule.empty()) return now;
  return RunNanos(schedule.back().EndPeriod());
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
  std::lock_guard<std::mutex> lock(player->mutex);
  if (player->opener) StartPlayer();
  if (thread.joinable()) {
    player->Send({.event = PlayerEvent::kTone,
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
  Player& p = *player;
  std::lock_guard<std::mutex> lock(p.mutex);
  if (!thread.joinable()) return;
  std::erase_if(p.orders,
                [](const Order& o) { return o.event == PlayerEvent::kTone; });
  // Cuts not yet carried out make one.
  bool cutWaits =
      std::any_of(p.orders.begin(), p.orders.end(),
                  [](const Order& o) { return o.event == PlayerEvent::kCut; });
  if (!cutWaits) p.Send({.event = PlayerEvent::kCut, .tone = {}});
  p.cutting = true;
}

bool Speaker::Audible() {
  Player& p = *player;
  std::unique_lock<std::mutex> lock(p.mutex);
  if (p.opener && !thread.joinable()) {
    StartPlayer();
    if (thread.joinable()) p.Send({.event = PlayerEvent::kOpen, .tone = {}});
  }
  // The first open is waited for, within bounds: a server that does not
  // answer must not hold up the program's pace.
  bool opened = p.settled.wait_for(lock, kOpenWait, [&p] {
    return p.state != PlayerState::kOpening && (p.tried || !p.opener);
  });
  if (!opened) return false;
  if (p.sink) return p.sink->Audible();
  return p.closedQuiet;
}

bool Speaker::Settle(std::chrono::nanoseconds limit) {
  Player& p = *player;
  std::unique_lock<std::mutex> lock(p.mutex);
  return p.settled.wait_for(lock, limit, [&p] {
    return p.orders.empty() && p.state != PlayerState::kBusy &&
           p.state != PlayerState::kOpening;
  });
}

std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock) {
  return std::make_unique<Speaker>(clock, OpenAlsaSink);
}

}  // namespace sound
