// The speaker: tones queued through the console, played in the background by a
// player thread that hands each tone to a sink. All timing comes from the
// player's own schedule on the console clock's monotonic time, never from the
// device, so the program keeps the same pace with sound, in silence and in
// tests.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <source_location>
#include <thread>

#include "console/clock.h"
#include "console/tones.h"
#include "sound/tone_sink.h"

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

  // The monotonic time at which the last queued tone ends (now if none).
  std::int64_t SilentAt();
  // Waits until the player has handed every queued tone to the sink and
  // carried out every cut. False if that took longer than `limit`.
  bool Settle(std::chrono::milliseconds limit);

 private:
  struct ScheduledTone {
    int periods;
    std::int64_t firstPeriod;  // within the run
    bool beep;
    std::int64_t EndPeriod() const { return firstPeriod + periods; }
  };

  void DropFinished(std::int64_t now);
  std::int64_t RunNanos(std::int64_t period) const;
  void Add(int frequency, int periods, bool beep);
  void StartPlayer();
  void PlayerLoop();

  console::Clock& clock;
  // Set before the player starts, or by the player once it has opened it
  // (then `opened` tells, under the lock).
  std::unique_ptr<ToneSink> sink;
  SinkOpener opener = nullptr;
  bool opened = true;

  std::mutex mutex;
  // The run being played: tones not yet finished, back to back from
  // runStart. The player thread never reads it.
  std::deque<ScheduledTone> schedule;
  std::int64_t runStart = 0;
  // What the player thread has still to hand over, and its orders.
  std::deque<SinkTone> toHand;
  bool cutPending = false;
  bool quit = false;
  bool handing = false;
  std::atomic<bool> cut{false};
  std::condition_variable wake;     // for the player
  std::condition_variable settled;  // for Settle and Audible
  std::thread player;
};

// The speaker of this machine: the sound device when one opens, else silence.
// Nothing of the sound system is loaded until sound is first needed.
std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock);

}  // namespace sound
