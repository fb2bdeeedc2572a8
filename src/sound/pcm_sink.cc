// The tone sink over a sample stream. A run is played as one unbroken stream:
// a short lead of silence, then the tones back to back. After its last tone
// the stream is kept going with silence for a while, so that a run that
// follows soon goes on in it with the silence between; then the stream is
// stopped, dropping only silence. A sound server that finds a stream empty
// between two tones drops or delays sound, and one that is asked to drain may
// take its time; this sink never lets the one happen nor waits on the other.
#include "sound/pcm_sink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sound {
namespace {

constexpr std::int16_t kAmplitude = 6000;
constexpr std::int64_t kChunkFrames = 1024;

class PcmSink : public ToneSink {
 public:
  PcmSink(std::unique_ptr<Pcm> pcm, const PcmFormat& format,
          const PcmTiming& timing, console::Clock& clock, PcmOpener reopen)
      : pcm(std::move(pcm)),
        reopen(std::move(reopen)),
        timing(timing),
        clock(clock),
        openedAt(clock.MonotonicNanos()) {
    SetFormat(format);
  }

  bool Audible() override { return !failed; }
  void Play(const SinkTone& tone, const std::atomic<bool>& cut) override;
  void Cut() override;
  std::optional<std::chrono::nanoseconds> Slack() override;
  void Finish(const std::atomic<bool>& cut) override;
  std::uint64_t Returns() override { return returns; }

 private:
  void SetFormat(const PcmFormat& format);
  std::int64_t SampleAt(std::int64_t period) const;
  std::int64_t FramesToNanos(std::int64_t frames) const;
  std::int64_t SoundEndNanos() const;
  bool Reopen();
  void PlayOnStream(const SinkTone& tone, const std::atomic<bool>& cut);
  bool WriteWave(int frequency, std::int64_t frames,
                 const std::atomic<bool>& cut);
  bool WriteChunk(std::int64_t frames, const std::atomic<bool>& cut);
  void DropHeldSound();
  void Check(bool ok);

  std::unique_ptr<Pcm> pcm;  // null once it failed
  PcmOpener reopen;
  PcmTiming timing;
  PcmFormat format;
  console::Clock& clock;
  std::int64_t leadFrames = 0;
  std::int64_t marginNanos = 0;
  // The silence after a run: how far ahead it is kept, and the margin at
  // which it is topped up.
  std::int64_t silenceAheadFrames = 0;
  std::int64_t silenceMarginNanos = 0;
  std::int64_t openedAt;  // the last open, on the monotonic clock
  std::vector<std::int16_t> chunk;
  std::atomic<bool> failed{false};
  std::uint64_t returns = 0;  // stalls restarted, failures opened again
  bool away = false;          // a call of the device was held by its server
  // When the tone being written is late by more than its own length: a
  // stream restarted after a stall past it drops the tone.
  std::int64_t toneDueNanos = INT64_MAX;
  // The run being played: when its first frame was written, how many frames
  // it has so far, lead included, and when its last tone ends (on the clock,
  // and in frames).
  bool inRun = false;
  std::int64_t runStartNanos = 0;
  std::int64_t runFrames = 0;
  std::int64_t lastToneEndNanos = 0;
  std::int64_t lastToneEndFrames = 0;
};

void PcmSink::SetFormat(const PcmFormat& newFormat) {
  format = newFormat;
  leadFrames = timing.leadMicros * format.rate / 1'000'000;
  marginNanos = timing.marginMicros * 1000;
  silenceAheadFrames = timing.silenceAheadMicros * format.rate / 1'000'000;
  silenceMarginNanos = std::max(
      marginNanos,
      (timing.silenceAheadMicros - timing.leadMicros) * 1000 + marginNanos);
}

// Sample boundaries come from the run's period count, not from summed tone
// lengths, so rounding never adds up to a gap or an overlap.
std::int64_t PcmSink::SampleAt(std::int64_t period) const {
  return period * kTimerDivisor * format.rate / kTimerHertz;
}

std::int64_t PcmSink::FramesToNanos(std::int64_t frames) const {
  return frames * 1'000'000'000 / format.rate;
}

// When the sound written so far has played, as the stream runs.
std::int64_t PcmSink::SoundEndNanos() const {
  return runStartNanos + FramesToNanos(runFrames);
}

// Sample j of a tone lies in half-period 2fj / rate; every tone starts at
// the start of a high half. Frequency 0 is silence.
bool PcmSink::WriteWave(int frequency, std::int64_t frames,
                        const std::atomic<bool>& cut) {
  std::int64_t f = frequency;
  for (std::int64_t done = 0; done < frames && !cut && !away;) {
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
    if (pcm->WasAway()) away = true;
    if (away) return true;
    done += took;
    runFrames += took;
    if (took > 0) restarted = false;
    if (done == frames || cut) break;
    if (restarted || !pcm->Drop()) return false;
    restarted = true;
    ++returns;
    runStartNanos = clock.MonotonicNanos();
    runFrames = 0;
    if (runStartNanos > toneDueNanos) {
      away = true;
      return true;
    }
  }
  return true;
}

// The server may have gone and come back: a new stream, at most once every
// kReopenInterval, on the player thread, so the program's pace never waits.
bool PcmSink::Reopen() {
  std::int64_t now = clock.MonotonicNanos();
  if (!reopen ||
      now - openedAt < std::chrono::nanoseconds(kReopenInterval).count()) {
    return false;
  }
  openedAt = now;
  PcmFormat opened = format;
  pcm = reopen(&opened);
  if (!pcm) return false;
  SetFormat(opened);
  inRun = false;
  failed = false;
  ++returns;
  return true;
}

void PcmSink::Play(const SinkTone& tone, const std::atomic<bool>& cut) {
  if (!pcm && !Reopen()) return;
  PlayOnStream(tone, cut);
  // A stream that failed on this tone may be back at once.
  if (!pcm && !cut && Reopen()) PlayOnStream(tone, cut);
}

void PcmSink::PlayOnStream(const SinkTone& tone, const std::atomic<bool>& cut) {
  if (cut) return;
  away = false;
  if (!inRun) {
    inRun = true;
    runStartNanos = clock.MonotonicNanos();
    runFrames = 0;
    Check(WriteWave(0, leadFrames, cut));
  } else if (tone.firstPeriod == 0) {
    // A run of its own while the last one's silence still plays: it goes on
    // in the same stream, as far behind its schedule as a run's first tone.
    std::int64_t gap =
        tone.startNanos + FramesToNanos(leadFrames) - SoundEndNanos();
    if (gap > 0) Check(WriteWave(0, gap * format.rate / 1'000'000'000, cut));
  }
  std::int64_t frames =
      SampleAt(tone.firstPeriod + tone.periods) - SampleAt(tone.firstPeriod);
  toneDueNanos =
      tone.startNanos + FramesToNanos(leadFrames) + 2 * FramesToNanos(frames);
  if (pcm && !away) Check(WriteWave(tone.frequency, frames, cut));
  toneDueNanos = INT64_MAX;
  lastToneEndNanos = SoundEndNanos();
  lastToneEndFrames = runFrames;
  // A run shorter than the stream's buffer never fills it, which is what
  // starts the stream by itself.
  if (pcm && !away) Check(pcm->Start());
  if (pcm && (away || pcm->WasAway())) DropHeldSound();
}

// A server that stopped answering while it was handed sound holds that
// sound for then, and plays it once it runs again, late: it is dropped, the
// tone being written with it. The player judges the tones that waited
// meanwhile by their time.
void PcmSink::DropHeldSound() {
  away = false;
  ++returns;
  inRun = false;
  Check(pcm->Stop());
}

std::optional<std::chrono::nanoseconds> PcmSink::Slack() {
  if (!inRun || !pcm) return std::nullopt;
  // Past the last tone only silence is written, in steps.
  std::int64_t margin =
      runFrames > lastToneEndFrames ? silenceMarginNanos : marginNanos;
  std::int64_t slack = SoundEndNanos() - margin - clock.MonotonicNanos();
  return std::chrono::nanoseconds(std::max<std::int64_t>(slack, 0));
}

// The run's sound runs out: more silence, up to kSilenceAheadMicros ahead
// of now, until the stream has been silent for kIdleMicros; then it stops.
void PcmSink::Finish(const std::atomic<bool>& cut) {
  if (!inRun || !pcm) return;
  // Once silence has gone on for the idle time and all the stream has not
  // yet played is silence: a server may play a stream's sound long after it
  // took it (PulseAudio does while another client holds the sink at a high
  // latency), and a stop drops what it has not played.
  bool idle = clock.MonotonicNanos() - lastToneEndNanos >= kIdleMicros * 1000;
  if (cut || (idle && runFrames - lastToneEndFrames >= pcm->Unplayed())) {
    inRun = false;
    Check(pcm->Stop());
    return;
  }
  // No further ahead than that: a run that starts meanwhile goes on after
  // all the silence written, and is heard as late as that reaches.
  std::int64_t ahead = clock.MonotonicNanos() +
                       FramesToNanos(silenceAheadFrames) - SoundEndNanos();
  std::int64_t step = std::max<std::int64_t>(
      silenceAheadFrames - silenceMarginNanos * format.rate / 1'000'000'000, 1);
  // Never more than that at once: a stream that runs behind the clock
  // (its server plays it late) would otherwise be handed the whole delay.
  std::int64_t frames = std::clamp<std::int64_t>(
      ahead * format.rate / 1'000'000'000, step, silenceAheadFrames);
  away = false;
  Check(WriteWave(0, frames, cut) && pcm->Start());
  if (pcm && (away || pcm->WasAway())) DropHeldSound();
}

void PcmSink::Cut() {
  if (!pcm) return;
  // Once the last tone is over only silence is left to cut, and a stop now
  // would drop the tone's end where a server plays it late.
  if (inRun && clock.MonotonicNanos() >= lastToneEndNanos) return;
  inRun = false;
  Check(pcm->Drop());
}

// A device that fails stays silent until it opens again: the tones keep
// their timing, and no message reaches the screen.
void PcmSink::Check(bool ok) {
  if (ok || !pcm) return;
  pcm.reset();
  inRun = false;
  failed = true;
}

}  // namespace

std::unique_ptr<ToneSink> MakePcmSink(std::unique_ptr<Pcm> pcm,
                                      const PcmFormat& format,
                                      const PcmTiming& timing,
                                      console::Clock& clock, PcmOpener reopen) {
  return std::make_unique<PcmSink>(std::move(pcm), format, timing, clock,
                                   std::move(reopen));
}

}  // namespace sound
