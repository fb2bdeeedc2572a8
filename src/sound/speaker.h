// The speaker: tones queued through the console, played in the background by a
// player thread that hands each tone to a sink. All timing comes from the
// player's own schedule on the console clock's monotonic time, never from the
// device, so the program keeps the same pace with sound, in silence and in
// tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

#include "console/clock.h"
#include "console/tones.h"
#include "sound/tone_sink.h"

namespace sound {

// The moment `periods` timer periods after the start of a run, in
// nanoseconds from that start (rounded down).
std::int64_t PeriodsToNanos(std::int64_t periods);

// Opens the sound device: a sink, or null when none opens. May block for as
// long as a sound server keeps it waiting: only the player calls it.
using SinkOpener = std::unique_ptr<ToneSink> (*)(console::Clock& clock);

// How the player treats the device and the tones it hands over.
struct PlayerRules {
  // A device that can be opened again is closed after this long without
  // sound, so that nothing of the sound system wakes while the program rests.
  std::chrono::nanoseconds quietClose = kQuietClose;
  // Tones held up (the device was away or slow) by more than their own
  // length are not played late; a run whose tone was dropped is dropped to
  // its end.
  bool dropLate = true;
};

class Speaker : public console::ToneOutput {
 public:
  // Starts the player thread when the sink can be heard.
  // REQUIRES: `clock` outlives the player thread, even one left behind.
  Speaker(console::Clock& clock, std::unique_ptr<ToneSink> sink,
          PlayerRules rules = {});
  // Opens the device only when sound is first needed, on the player thread;
  // a device that did not open is tried again at a later tone.
  Speaker(console::Clock& clock, SinkOpener open, PlayerRules rules = {});
  // Stops the player as Stop(kEndWait) does.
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

  // Cuts off every tone and ends the player, waiting at most `limit` for it.
  // False when the player was still held in a call of the sound system: it
  // is then left behind, with all it uses, and the process must end without
  // running the sound system's teardown.
  bool Stop(std::chrono::nanoseconds limit);
  // The monotonic time at which the last queued tone ends (now if none).
  std::int64_t SilentAt();
  // Waits until the player has carried out every order given so far and
  // is not opening the device. False if that took longer than `limit`.
  bool Settle(std::chrono::nanoseconds limit);

  // The player's side, shared with its thread (defined with the player).
  struct Player;

 private:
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
  // With the player's lock held.
  void StartPlayer();

  console::Clock& clock;
  // Only the program thread touches the schedule; the player never reads it.
  std::deque<ScheduledTone> schedule;
  std::int64_t runStart = 0;

  // Owned with the player thread, so that a thread left behind at the end
  // keeps what it uses.
  std::shared_ptr<Player> player;
  std::thread thread;
};

// The speaker of this machine: the sound device when one opens, else silence.
// Nothing of the sound system is loaded until sound is first needed.
std::unique_ptr<Speaker> MakeSpeaker(console::Clock& clock);

}  // namespace sound
