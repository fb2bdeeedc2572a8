// Where the player's tones go: a sound device, nowhere, or a record in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "console/clock.h"
#include "sound/tone_timing.h"

namespace sound {

// One tone as the player hands it over. Tones that follow each other without
// a gap form a run; firstPeriod counts the run's periods before this tone,
// so 0 starts a run after silence.
struct SinkTone {
  int frequency = 0;  // hertz; 0 is a pause
  int periods = 0;    // 1..65535
  std::int64_t firstPeriod = 0;
  std::int64_t startNanos = 0;  // on the monotonic clock
};

// Called by the player thread only, except Audible.
class ToneSink {
 public:
  virtual ~ToneSink() = default;
  // False when nothing can be heard (no device, or it failed); safe to call
  // from any thread.
  virtual bool Audible() = 0;
  // Renders `tone` right after the previous tone of its run. May wait while
  // a device is full, but returns soon after `cut` becomes true.
  virtual void Play(const SinkTone& tone, const std::atomic<bool>& cut) = 0;
  // Drops what has been handed over and not yet heard.
  virtual void Cut() = 0;
  // While a run plays: how long the sink can wait for the run's next tone
  // before it must be finished. None when nothing plays.
  virtual std::optional<std::chrono::nanoseconds> Slack() {
    return std::nullopt;
  }
  // Called once the slack has run out with no tone to go on with the run:
  // the sink keeps the run's silence going (it has slack again) or ends the
  // run, the last tone whole, and the device goes idle. Returns soon after
  // `cut` becomes true.
  virtual void Finish(const std::atomic<bool>&) {}
  // How often the device came back after it was away (its stream stalled,
  // or it failed and opened again): tones that waited meanwhile are judged
  // by their time. A stream that is only slow to take sound is not away.
  virtual std::uint64_t Returns() { return 0; }
};

// Plays nothing; the tones keep their timing all the same.
std::unique_ptr<ToneSink> MakeSilentSink();

// The ALSA device "default", or null when the build has no ALSA or the
// device cannot be opened. ALSA's own messages never reach the screen.
// REQUIRES: `clock` is the machine's (it paces the end of each run) and
// outlives the sink.
std::unique_ptr<ToneSink> OpenAlsaSink(console::Clock& clock);
bool BuiltWithAlsa();

}  // namespace sound
