// The sound device through ALSA: each tone becomes a square wave whose length
// in samples follows the timer periods exactly, so tones of one run join
// without a gap. The only file that talks to ALSA.
#include "console/tone_sink.h"

#ifdef QUILLORY_HAVE_ALSA

#include <algorithm>
#include <cerrno>
#include <vector>

#include <alsa/asoundlib.h>

namespace console {
namespace {

constexpr unsigned kWantedRate = 48000;
constexpr unsigned kBufferMicros = 25000;  // small, so tones start promptly
constexpr unsigned kPeriodMicros = 5000;
constexpr std::int16_t kAmplitude = 6000;
constexpr int kWaitMillis = 20;
// A device that takes nothing for this many waits (2 s) has gone away.
constexpr int kStalledWaits = 100;

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink : public ToneSink {
 public:
  AlsaSink(snd_pcm_t* pcm, unsigned rate, unsigned channels,
           snd_pcm_uframes_t chunkFrames)
      : pcm(pcm), rate(rate), channels(channels), chunkFrames(chunkFrames) {}
  ~AlsaSink() override {
    if (pcm) snd_pcm_close(pcm);
  }

  bool Audible() override { return !failed; }
  void Play(const SinkTone& tone, const std::atomic<bool>& cut) override;
  void Cut() override;

 private:
  std::int64_t SampleAt(std::int64_t period) const;
  bool Write(const std::int16_t* frames, snd_pcm_uframes_t count,
             const std::atomic<bool>& cut);
  void Fail();

  snd_pcm_t* pcm;
  unsigned rate;
  unsigned channels;
  snd_pcm_uframes_t chunkFrames;
  std::vector<std::int16_t> chunk;
  std::atomic<bool> failed{false};
};

// Sample boundaries come from the run's period count, not from summed tone
// lengths, so rounding never adds up to a gap or an overlap.
std::int64_t AlsaSink::SampleAt(std::int64_t period) const {
  return period * kTimerDivisor * rate / kTimerHertz;
}

void AlsaSink::Play(const SinkTone& tone, const std::atomic<bool>& cut) {
  if (!pcm) return;
  std::int64_t count =
      SampleAt(tone.firstPeriod + tone.periods) - SampleAt(tone.firstPeriod);
  std::int64_t f = tone.frequency;
  // Sample j lies in half-period 2fj / rate; the tone starts at the start of
  // a high half.
  for (std::int64_t done = 0; done < count && !cut;) {
    std::int64_t n = std::min<std::int64_t>(chunkFrames, count - done);
    chunk.resize(n * channels);
    for (std::int64_t i = 0; i < n; ++i) {
      std::int16_t value = 0;
      if (f > 0)
        value = (2 * f * (done + i) / rate) % 2 ? -kAmplitude : kAmplitude;
      std::fill_n(chunk.begin() + i * channels, channels, value);
    }
    if (!Write(chunk.data(), n, cut)) return;
    done += n;
  }
}

bool AlsaSink::Write(const std::int16_t* frames, snd_pcm_uframes_t count,
                     const std::atomic<bool>& cut) {
  int stalls = 0;
  while (count > 0 && !cut) {
    snd_pcm_sframes_t written = snd_pcm_writei(pcm, frames, count);
    if (written >= 0) {
      frames += written * channels;
      count -= written;
      stalls = 0;
      continue;
    }
    int err = static_cast<int>(written);
    if (err == -EAGAIN) {
      err = snd_pcm_wait(pcm, kWaitMillis);
      if (err == 0 && ++stalls > kStalledWaits) err = -EIO;
      if (err >= 0) continue;
    }
    // An underrun after a silence (or a suspend) is expected; anything that
    // cannot be recovered ends the sound for the rest of the run.
    if (snd_pcm_recover(pcm, err, 1) < 0) {
      Fail();
      return false;
    }
  }
  return true;
}

void AlsaSink::Cut() {
  if (!pcm) return;
  snd_pcm_drop(pcm);
  if (snd_pcm_prepare(pcm) < 0) Fail();
}

void AlsaSink::Fail() {
  snd_pcm_close(pcm);
  pcm = nullptr;
  failed = true;
}

bool SetUp(snd_pcm_t* pcm, unsigned* rate, unsigned* channels,
           snd_pcm_uframes_t* periodFrames) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  *rate = kWantedRate;
  *channels = 1;
  unsigned bufferMicros = kBufferMicros;
  unsigned periodMicros = kPeriodMicros;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) <
          0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels_near(pcm, hw, channels) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, rate, nullptr) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferMicros, nullptr) <
          0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodMicros, nullptr) <
          0 ||
      snd_pcm_hw_params(pcm, hw) < 0 ||
      snd_pcm_hw_params_get_period_size(hw, periodFrames, nullptr) < 0) {
    return false;
  }
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  // Start on the first sample: a tone shorter than the buffer must not wait
  // for more data that may never come.
  return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, 1) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm, sw, *periodFrames) >= 0 &&
         snd_pcm_sw_params(pcm, sw) >= 0 && *rate > 0 && *channels > 0;
}

}  // namespace

std::unique_ptr<ToneSink> OpenAlsaSink() {
  // Without a sound card ALSA prints its reasons to stderr, over the screen.
  snd_lib_error_set_handler(IgnoreAlsaMessage);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) <
      0) {
    return nullptr;
  }
  unsigned rate = 0;
  unsigned channels = 0;
  snd_pcm_uframes_t periodFrames = 0;
  if (!SetUp(pcm, &rate, &channels, &periodFrames)) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaSink>(
      pcm, rate, channels, std::max<snd_pcm_uframes_t>(periodFrames, 1));
}

bool BuiltWithAlsa() { return true; }

}  // namespace console

#else

namespace console {

std::unique_ptr<ToneSink> OpenAlsaSink() { return nullptr; }

bool BuiltWithAlsa() { return false; }

}  // namespace console

#endif
