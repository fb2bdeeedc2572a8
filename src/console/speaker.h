// The speaker: tones queued by PlayTone, played in the background by a player
// thread that hands each tone to a sink. All timing comes from the player's
// own schedule on the console clock's monotonic time, never from the device,
// so the program keeps the same pace with sound, in silence and in tests.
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
#include "console/tone_sink.h"

namespace console {

// The moment `periods` timer periods after the start of a run, in
// nanoseconds from that start (rounded down).
std::int64_t PeriodsToNanos(std::int64_t periods);

// Opens the sound device: a sink, or null when none opens.
using SinkOpener = std::unique_ptr<ToneSink> (*)();

class Speaker {
 public:
  // Starts the player thread when the sink can be heard.
  // REQUIRES: `clock` outlives the speaker.
  Speaker(Clock& clock, std::unique_ptr<ToneSink> sink);
  // Opens the device only when sound is first needed, on the player thread.
  Speaker(Clock& clock, SinkOpener open);
  // Cuts off every tone and joins the player.
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Waits (on the clock) while two or more tones wait to start, or while the
  // sounding tone has two or more periods left.
  void WaitForRoom();
  // Queues `periods` (1..65535) of `frequency` Hz, 0 being a pause, to start
  // when the queued tones end, or now when none is sounding.
  void Queue(int frequency, int periods);
  // Queues a short beep, unless one already waits to start. Never waits.
  void QueueBeep();
  // Cuts off the sounding tone and drops the queued ones, at once.
  void StopAll();
  // Starts opening the device in the background, if that has not begun.
  void Open();
  // False when the tones are not heard (then a beep is the terminal's bell).
  // Waits for the device to open.
  bool Audible();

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

  Clock& clock;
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
std::unique_ptr<Speaker> MakeSpeaker(Clock& clock);

// The operations of the installed console's speaker.

// Queues a tone of `frequency` Hz for `duration` clock ticks (1/18.2 s).
void PlayTone(std::int16_t frequency, float duration,
              std::source_location where = std::source_location::current());
// Cuts off the sounding tone and drops the queued ones.
void StopAllTones();
// Tones will be wanted: opens the sound device in the background, so that
// the first one is not late. Never waits.
void PrepareSound();
// One short beep behind the queued tones (byte 7 in printed text); the
// terminal's bell where no tone can be heard.
void RingBeep();

}  // namespace console
