// A tone sink over a sample stream: the square waves, and the runs that keep
// a sound server's stream fed without a break from the first tone of a run to
// its last. The device itself hides behind Pcm, so the logic runs on fakes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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
  // Stops at once and forgets what has not been heard; ready again after.
  virtual bool Drop() = 0;
  // Stops at once and forgets what has not been heard, and leaves the stream
  // idle until the next write.
  virtual bool Stop() { return Drop(); }
  // How many of the frames written have not been heard yet (0 if unknown).
  virtual std::int64_t Unplayed() { return 0; }
  // Whether a call since the last asking kept its caller for kAwayLimit or
  // more (a server that stopped answering): what the stream holds was
  // meant for then, not for now.
  virtual bool WasAway() { return false; }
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
  std::int64_t silenceAheadMicros = kSilenceAheadMicros;
};

// Opens the device's stream again, setting its format; null when it does
// not open.
using PcmOpener = std::function<std::unique_ptr<Pcm>(PcmFormat* format)>;

// A stream that fails is opened again with `reopen` (when given) at a later
// tone, at most once every kReopenInterval.
// REQUIRES: `clock` (real time: it paces the end of each run) outlives the
// sink.
std::unique_ptr<ToneSink> MakePcmSink(std::unique_ptr<Pcm> pcm,
                                      const PcmFormat& format,
                                      const PcmTiming& timing,
                                      console::Clock& clock,
                                      PcmOpener reopen = nullptr);

}  // namespace sound
