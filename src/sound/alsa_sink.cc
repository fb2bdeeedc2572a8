// The sound device through ALSA, ALSA's "default" (on a desktop, the sound
// server), as the stream under the sample sink. The only file that talks to
// ALSA.
#include "sound/tone_sink.h"

#ifdef QUILLORY_HAVE_ALSA

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <alsa/asoundlib.h>

#include "sound/pcm_sink.h"
#include "sound/tone_timing.h"

namespace sound {
namespace {

constexpr int kWaitMillis = static_cast<int>(kWaitForRoom.count());
constexpr int kStalledWaits = kStallLimit / kWaitForRoom;

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

class AlsaPcm : public Pcm {
 public:
  AlsaPcm(snd_pcm_t* pcm, unsigned channels) : pcm(pcm), channels(channels) {}
  ~AlsaPcm() override {
    if (pcm) snd_pcm_close(pcm);
  }

  std::int64_t Write(const std::int16_t* samples, std::int64_t frames,
                     const std::atomic<bool>& cut) override;
  bool Start() override;
  bool Drain(const std::atomic<bool>& cut) override;
  bool Drop() override;

 private:
  bool Fail();

  snd_pcm_t* pcm;
  unsigned channels;
};

// A stream that takes nothing for the stall limit is left to the sink.
std::int64_t AlsaPcm::Write(const std::int16_t* samples, std::int64_t frames,
                            const std::atomic<bool>& cut) {
  std::int64_t took = 0;
  int waits = 0;
  while (pcm && took < frames && !cut) {
    snd_pcm_sframes_t written =
        snd_pcm_writei(pcm, samples + took * channels, frames - took);
    if (written >= 0) {
      took += written;
      waits = 0;
      continue;
    }
    int err = static_cast<int>(written);
    if (err == -EAGAIN) {
      err = snd_pcm_wait(pcm, kWaitMillis);
      if (err == 0 && ++waits > kStalledWaits) return took;
      if (err >= 0) continue;
    }
    // An underrun (the player was held up) or a suspend can be recovered
    // from; anything else ends the sound.
    if (snd_pcm_recover(pcm, err, 1) < 0) {
      Fail();
      return -1;
    }
  }
  return pcm ? took : -1;
}

bool AlsaPcm::Start() {
  if (!pcm) return false;
  if (snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED) return true;
  return snd_pcm_start(pcm) >= 0 || Fail();
}

// A drain that stalls is cut short, so that the next run starts afresh.
bool AlsaPcm::Drain(const std::atomic<bool>& cut) {
  if (!pcm) return false;
  int err = snd_pcm_drain(pcm);
  if (err < 0 && err != -EAGAIN) return Drop();
  // Without blocking: the state stays "draining" until the last frame plays.
  auto stalled = std::chrono::steady_clock::now() + kStallLimit;
  while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING) {
    if (cut || std::chrono::steady_clock::now() > stalled) return Drop();
    std::this_thread::sleep_for(kDrainPoll);
  }
  return snd_pcm_prepare(pcm) >= 0 || Fail();
}

bool AlsaPcm::Drop() {
  if (!pcm) return false;
  snd_pcm_drop(pcm);
  return snd_pcm_prepare(pcm) >= 0 || Fail();
}

bool AlsaPcm::Fail() {
  snd_pcm_close(pcm);
  pcm = nullptr;
  return false;
}

bool SetUp(snd_pcm_t* pcm, PcmFormat* format) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = kWantedRate;
  unsigned channels = 1;
  unsigned bufferMicros = kBufferMicros;
  unsigned periodMicros = kPeriodMicros;
  snd_pcm_uframes_t periodFrames = 0;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) <
          0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      snd_pcm_hw_params_set_channels_near(pcm, hw, &channels) < 0 ||
      snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr) < 0 ||
      snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferMicros, nullptr) <
          0 ||
      snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodMicros, nullptr) <
          0 ||
      snd_pcm_hw_params(pcm, hw) < 0 ||
      snd_pcm_hw_params_get_period_size(hw, &periodFrames, nullptr) < 0 ||
      rate == 0 || channels == 0) {
    return false;
  }
  format->rate = static_cast<int>(rate);
  format->channels = static_cast<int>(channels);
  format->periodFrames = static_cast<std::int64_t>(periodFrames);
  snd_pcm_sw_params_t* sw;
  snd_pcm_sw_params_alloca(&sw);
  // The stream starts once a block is written: the lead's silence, with the
  // tone right behind it. A sound server waits for this much before it plays
  // a new stream, so it must not be more than a run holds.
  return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, periodFrames) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm, sw, periodFrames) >= 0 &&
         snd_pcm_sw_params(pcm, sw) >= 0 &&
         // The pulse plugin takes its stream's start level from these at
         // the prepare; the first one ran before them.
         snd_pcm_prepare(pcm) >= 0;
}

}  // namespace

std::unique_ptr<ToneSink> OpenAlsaSink(console::Clock& clock) {
  // Without a sound card ALSA prints its reasons to stderr, over the screen.
  snd_lib_error_set_handler(IgnoreAlsaMessage);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) <
      0) {
    return nullptr;
  }
  PcmFormat format;
  if (!SetUp(pcm, &format)) {
    snd_pcm_close(pcm);
    return nullptr;
  }
  // A block of silence played through at once: a sound server may hold the
  // first sound of a new client back for a while (PulseAudio did for up to
  // 0.4 s), and this happens now, in the background, rather than at the
  // first verdict.
  auto device = std::make_unique<AlsaPcm>(pcm, format.channels);
  std::vector<std::int16_t> block(format.periodFrames * format.channels);
  std::atomic<bool> never{false};
  if (device->Write(block.data(), format.periodFrames, never) !=
          format.periodFrames ||
      !device->Start() || !device->Drain(never)) {
    return nullptr;
  }
  return MakePcmSink(std::move(device), format, PcmTiming(), clock);
}

bool BuiltWithAlsa() { return true; }

}  // namespace sound

#else

namespace sound {

std::unique_ptr<ToneSink> OpenAlsaSink(console::Clock&) { return nullptr; }

bool BuiltWithAlsa() { return false; }

}  // namespace sound

#endif
