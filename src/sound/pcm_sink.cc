// The tone sink over a sample stream. A run is played as one unbroken stream:
// a short lead of silence, the tones back to back, and a tail of silence that
// fills the last block, after which the stream is drained and goes idle. A
// sound server that finds a stream empty between two tones, or stopped before
// its last block is whole, drops or delays sound; this sink never lets it.
#include "sound/pcm_sink.h"

#include <algorithm>
#include <vector>

namespace sound {
namespace {

constexpr std::int16_t kAmplitude = 6000;
constexpr std::int64_t kChunkFrames = 1024;

class PcmSink : public ToneSink {
 public:
  PcmSink(std::unique_ptr<Pcm> pcm, const PcmFormat& format,
          const PcmTiming& timing, console::Clock& clock)
      : pcm(std::move(pcm)),
        format(format),
        clock(clock),
        leadFrames(timing.leadMicros * format.rate / 1'000'000),
        marginNanos(timing.marginMicros * 1000) {}

  bool Audible() override { return !failed; }
  void Play(const SinkTone& tone, const std::atomic<bool>& cut) override;
  void Cut() override;
  std::optional<std::chrono::nanoseconds> Slack() override;
  void Finish(const std::atomic<bool>& cut) override;

 private:
  std::int64_t SampleAt(std::int64_t period) const;
  bool WriteWave(int frequency, std::int64_t frames,
                 const std::atomic<bool>& cut);
  bool WriteChunk(std::int64_t frames, const std::atomic<bool>& cut);
  void Check(bool ok);

  std::unique_ptr<Pcm> pcm;
  PcmFormat format;
  console::Clock& clock;
  std::int64_t leadFrames;
  std::int64_t marginNanos;
  std::vector<std::int16_t> chunk;
  std::atomic<bool> failed{false};
  // The run being played: when its first frame was written and how many
  // frames it has so far, lead included.
  bool inRun = false;
  std::int64_t runStartNanos = 0;
  std::int64_t runFrames = 0;
};

// Sample boundaries come from the run's period count, not from summed tone
// lengths, so rounding never adds up to a gap or an overlap.
std::int64_t PcmSink::SampleAt(std::int64_t period) const {
  return period * kTimerDivisor * format.rate / kTimerHertz;
}

// Sample j of a tone lies in half-period 2fj / rate; every tone starts at
// the start of a high half. Frequency 0 is silence.
bool PcmSink::WriteWave(int frequency, std::int64_t frames,
                        const std::atomic<bool>& cut) {
  std::int64_t f = frequency;
  for (std::int64_t done = 0; done < frames && !cut;) {
    std::int64_t n = std::min(kChunkFrames, frames - done);
    chunk.resize(n * format.channels);
    for (std::int64_t i = 0; i < n; ++i) {
      std::int16_t value = 0;
      if (f > 0) {
        value =
            (2 * f * (done + i) / format.rate) % 2 ? -kAmplitude : kAmplitude;
      }
      std::fill_n(chunk.begin() + i * format.channels, format.channels, value);
    }
    if (!WriteChunk(n, cut)) return false;
    done += n;
  }
  return true;
}

// A stalled stream is stopped and started again once; a stream that takes
// nothing even then has gone away. What the stop dropped is not counted: the
// run's sound starts again at the restart, so its end stays where the stream
// really is.
bool PcmSink::WriteChunk(std::int64_t frames, const std::atomic<bool>& cut) {
  bool restarted = false;
  for (std::int64_t done = 0; done < frames && !cut;) {
    std::int64_t took =
        pcm->Write(chunk.data() + done * format.channels, frames - done, cut);
    if (took < 0) return false;
    done += took;
    runFrames += took;
    if (took > 0) restarted = false;
    if (done == frames || cut) break;
    if (restarted || !pcm->Drop()) return false;
    restarted = true;
    runStartNanos = clock.MonotonicNanos();
    runFrames = 0;
  }
  return true;
}

void PcmSink::Play(const SinkTone& tone, const std::atomic<bool>& cut) {
  if (failed) return;
  // A tone that starts a run of its own: the last run is over.
  if (inRun && tone.firstPeriod == 0) Finish(cut);
  if (failed || cut) return;
  if (!inRun) {
    inRun = true;
    runStartNanos = clock.MonotonicNanos();
    runFrames = 0;
    Check(WriteWave(0, leadFrames, cut));
  }
  std::int64_t frames =
      SampleAt(tone.firstPeriod + tone.periods) - SampleAt(tone.firstPeriod);
  Check(!failed && WriteWave(tone.frequency, frames, cut));
  // A tone shorter than the stream's buffer never fills it, which is what
  // starts the stream by itself.
  Check(!failed && pcm->Start());
}

std::optional<std::chrono::nanoseconds> PcmSink::Slack() {
  if (!inRun || failed) return std::nullopt;
  std::int64_t soundEnd =
      runStartNanos + runFrames * 1'000'000'000 / format.rate;
  std::int64_t slack = soundEnd - marginNanos - clock.MonotonicNanos();
  return std::chrono::nanoseconds(std::max<std::int64_t>(slack, 0));
}

void PcmSink::Finish(const std::atomic<bool>& cut) {
  if (!inRun || failed) return;
  inRun = false;
  // Whole blocks only, and one more: a server that plays in blocks may drop
  // a last part block, and would then cut the last tone short.
  std::int64_t block = std::max<std::int64_t>(format.periodFrames, 1);
  std::int64_t tail = (block - runFrames % block) % block + block;
  Check(WriteWave(0, tail, cut) && pcm->Start() && pcm->Drain(cut));
}

void PcmSink::Cut() {
  if (failed) return;
  inRun = false;
  Check(pcm->Drop());
}

// A device that fails once stays silent: the tones keep their timing, and no
// message reaches the screen.
void PcmSink::Check(bool ok) {
  if (!ok) failed = true;
}

}  // namespace

std::unique_ptr<ToneSink> MakePcmSink(std::unique_ptr<Pcm> pcm,
                                      const PcmFormat& format,
                                      const PcmTiming& timing,
                                      console::Clock& clock) {
  return std::make_unique<PcmSink>(std::move(pcm), format, timing, clock);
}

}  // namespace sound
