// The speaker: tones queued through the console, played in the background by a
// player thread that hands each tone to a sink. All timing comes from the
// player's own schedule on the console clock's monotonic time, never from the
// device, so the program keeps the same pace with sound, in silence and in
// tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "console/clock.h"
#include "console/tones.h"
#include "sound/tone_sink.h"

namespace testing_fakes {
class SpeakerProbe;
}

namespace sound {

// The moment `periods` timer periods after the start of a run, in
// nanoseconds from that start (rounded down).
std::int64_t PeriodsToNanos(std::int64_t periods);

// Opens the sound device: a sink, or null when none opens.
using SinkOpener = std::unique_ptr<ToneSink> (*)(console::Clock& clock);

class Speaker : public console::ToneOutput {
 public:
  // Starts the player thread when the sink can be heard.
  // REQUIRES: `clock` outlives the speaker.
  Speaker(console::Clock& clock, std::unique_ptr<ToneSink> sink);
  // Opens the device only when sound is first needed, on the player thread.
  Speaker(console::Clock& clock, SinkOpener open);
  // Cuts off every tone and joins the player.
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // console::ToneOutput
  void WaitForRoom() override;
  void Queue(int frequency, int periods) override;
  void QueueBeep() override;
  void StopAll() override;
  void Open() override;
  bool Audible() override;

 private:
  friend class testing_fakes::SpeakerProbe;

  // The player thread's states. It waits for an order while idle, and while
  // in a run at most as long as the sink's slack; it hands one order at a
  // time to the sink while busy.
  enum class PlayerState { kNone, kOpening, kIdle, kInRun, kBusy, kEnded };
  // What wakes the player.
  enum class PlayerEvent { kTone, kCut, kQuit, kRunOut };
  // What the player does about it.
  enum class PlayerAction { kPlay, kCut, kFinish, kEnd };
  static PlayerAction Transition(PlayerState state, PlayerEvent event);

  struct Order {
    PlayerEvent event;
    SinkTone tone;  // for kTone
  };

  // The program thread's schedule of the run being played: tones not yet
  // finished, back to back from runStart.
  struct ScheduledTone {
    int periods;
    std::int64_t firstPeriod;  // within the run
    bool beep;
    std::int64_t EndPeriod() const { return firstPeriod + periods; }
  };

  void DropFinished(std::int64_t now);
  std::int64_t RunNanos(std::int64_t period) const;
  void Add(int frequency, int periods, bool beep);
  // With the lock held.
  void StartPlayer();
  void Send(Order order);
  void PlayerLoop();

  console::Clock& clock;
  // Only the program thread touches the schedule; the player never reads it.
  std::deque<ScheduledTone> schedule;
  std::int64_t runStart = 0;

  // Between the program thread and the player, under the lock: the player's
  // state and its orders in the order given. The sink is set before the
  // player starts, or by the player while it is opening.
  std::mutex mutex;
  PlayerState state = PlayerState::kNone;
  std::deque<Order> orders;
  std::unique_ptr<ToneSink> sink;
  SinkOpener opener = nullptr;
  std::condition_variable wake;     // for the player
  std::condition_variable settled;  // for Audible and the tests' probe
  std::thread player;
  // Raised with every cut order and lowered when the player takes it: the
  // one thing a sink busy with a tone looks at, between its writes.
  std::atomic<bool> cutting{false};
};

// The speaker of this machine: the sound device when one opens, else silence.
// Nothing of the sound system is loaded until sound is first needed.
std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock);

}  // namespace sound
