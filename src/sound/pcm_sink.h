// A tone sink over a sample stream: the square waves, and the runs that keep
// a sound server's stream fed without a break from the first tone of a run to
// its last. The device itself hides behind Pcm, so the logic runs on fakes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "console/clock.h"
#include "sound/tone_sink.h"
#include "sound/tone_timing.h"

namespace sound {

// A playback stream of 16-bit interleaved samples that does not block for
// long. Every call fails (false, or -1) once the device has failed.
class Pcm {
 public:
  virtual ~Pcm() = default;
  // Appends up to `frames` frames, waiting while the stream is full, and
  // returns how many it took: fewer once `cut` is set, or when the stream
  // took nothing for kStallLimit (it has stalled).
  virtual std::int64_t Write(const std::int16_t* samples, std::int64_t frames,
                             const std::atomic<bool>& cut) = 0;
  // Starts playing what has been written, if it is not playing yet.
  virtual bool Start() = 0;
  // Plays out what has been written, then stops, ready for the next start.
  // When `cut` is set meanwhile, drops the rest instead.
  virtual bool Drain(const std::atomic<bool>& cut) = 0;
  // Stops at once and forgets what has not been heard; ready again after.
  virtual bool Drop() = 0;
};

struct PcmFormat {
  int rate = 48000;
  int channels = 1;
  std::int64_t periodFrames = kPeriodFrames;  // the device's block
};

// The sink's timing, in microseconds of sound (see tone_timing.h).
struct PcmTiming {
  std::int64_t leadMicros = kLeadMicros;
  std::int64_t marginMicros = kMarginMicros;
};

// REQUIRES: `clock` (real time: it paces the end of each run) outlives the
// sink.
std::unique_ptr<ToneSink> MakePcmSink(std::unique_ptr<Pcm> pcm,
                                      const PcmFormat& format,
                                      const PcmTiming& timing,
                                      console::Clock& clock);

}  // namespace sound
