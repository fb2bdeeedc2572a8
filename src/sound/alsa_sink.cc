// The sound device through ALSA, ALSA's "default" (on a desktop, the sound
// server), as the stream under the sample sink. The only file that talks to
// ALSA. The library is loaded when sound is first wanted, so a session with
// the sound off maps no sound library at all.
#include "sound/tone_sink.h"

#ifdef QUILLORY_HAVE_ALSA

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include "sound/pcm_sink.h"
#include "sound/tone_timing.h"

namespace sound {
namespace {

constexpr int kWaitMillis = static_cast<int>(kWaitForRoom.count());
constexpr int kStalledWaits = kStallLimit / kWaitForRoom;
constexpr int kRecoveriesWithoutSound = 3;

// The calls of ALSA this file makes, from the library loaded at run time.
struct AlsaCalls {
  decltype(&snd_lib_error_set_handler) libErrorSetHandler;
  decltype(&snd_pcm_open) open;
  decltype(&snd_pcm_close) close;
  decltype(&snd_pcm_writei) writei;
  decltype(&snd_pcm_wait) wait;
  decltype(&snd_pcm_recover) recover;
  decltype(&snd_pcm_state) state;
  decltype(&snd_pcm_start) start;
  decltype(&snd_pcm_drop) drop;
  decltype(&snd_pcm_delay) delay;
  decltype(&snd_pcm_prepare) prepare;
  decltype(&snd_pcm_hw_params_sizeof) hwParamsSizeof;
  decltype(&snd_pcm_hw_params_any) hwParamsAny;
  decltype(&snd_pcm_hw_params_set_access) hwParamsSetAccess;
  decltype(&snd_pcm_hw_params_set_format) hwParamsSetFormat;
  decltype(&snd_pcm_hw_params_set_channels_near) hwParamsSetChannelsNear;
  decltype(&snd_pcm_hw_params_set_rate_near) hwParamsSetRateNear;
  decltype(&snd_pcm_hw_params_set_buffer_time_near) hwParamsSetBufferTimeNear;
  decltype(&snd_pcm_hw_params_set_period_time_near) hwParamsSetPeriodTimeNear;
  decltype(&snd_pcm_hw_params) hwParams;
  decltype(&snd_pcm_hw_params_get_period_size) hwParamsGetPeriodSize;
  decltype(&snd_pcm_hw_params_get_buffer_size) hwParamsGetBufferSize;
  decltype(&snd_pcm_sw_params_sizeof) swParamsSizeof;
  decltype(&snd_pcm_sw_params_current) swParamsCurrent;
  decltype(&snd_pcm_sw_params_set_start_threshold) swParamsSetStartThreshold;
  decltype(&snd_pcm_sw_params_set_avail_min) swParamsSetAvailMin;
  decltype(&snd_pcm_sw_params) swParams;
};

template <typename Call>
bool Find(void* library, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(library, name));
  return *call != nullptr;
}

// ALSA's calls, or null where the library cannot be loaded (then the
// program plays silence, as without a device). Loaded once, and kept.
const AlsaCalls* LoadAlsa() {
  static const AlsaCalls* loaded = []() -> const AlsaCalls* {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static AlsaCalls a;
    bool found =
        Find(lib, "snd_lib_error_set_handler", &a.libErrorSetHandler) &&
        Find(lib, "snd_pcm_open", &a.open) &&
        Find(lib, "snd_pcm_close", &a.close) &&
        Find(lib, "snd_pcm_writei", &a.writei) &&
        Find(lib, "snd_pcm_wait", &a.wait) &&
        Find(lib, "snd_pcm_recover", &a.recover) &&
        Find(lib, "snd_pcm_state", &a.state) &&
        Find(lib, "snd_pcm_start", &a.start) &&
        Find(lib, "snd_pcm_drop", &a.drop) &&
        Find(lib, "snd_pcm_delay", &a.delay) &&
        Find(lib, "snd_pcm_prepare", &a.prepare) &&
        Find(lib, "snd_pcm_hw_params_sizeof", &a.hwParamsSizeof) &&
        Find(lib, "snd_pcm_hw_params_any", &a.hwParamsAny) &&
        Find(lib, "snd_pcm_hw_params_set_access", &a.hwParamsSetAccess) &&
        Find(lib, "snd_pcm_hw_params_set_format", &a.hwParamsSetFormat) &&
        Find(lib, "snd_pcm_hw_params_set_channels_near",
             &a.hwParamsSetChannelsNear) &&
        Find(lib, "snd_pcm_hw_params_set_rate_near", &a.hwParamsSetRateNear) &&
        Find(lib, "snd_pcm_hw_params_set_buffer_time_near",
             &a.hwParamsSetBufferTimeNear) &&
        Find(lib, "snd_pcm_hw_params_set_period_time_near",
             &a.hwParamsSetPeriodTimeNear) &&
        Find(lib, "snd_pcm_hw_params", &a.hwParams) &&
        Find(lib, "snd_pcm_hw_params_get_period_size",
             &a.hwParamsGetPeriodSize) &&
        Find(lib, "snd_pcm_hw_params_get_buffer_size",
             &a.hwParamsGetBufferSize) &&
        Find(lib, "snd_pcm_sw_params_sizeof", &a.swParamsSizeof) &&
        Find(lib, "snd_pcm_sw_params_current", &a.swParamsCurrent) &&
        Find(lib, "snd_pcm_sw_params_set_start_threshold",
             &a.swParamsSetStartThreshold) &&
        Find(lib, "snd_pcm_sw_params_set_avail_min", &a.swParamsSetAvailMin) &&
        Find(lib, "snd_pcm_sw_params", &a.swParams);
    return found ? &a : nullptr;
  }();
  return loaded;
}

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

class AlsaPcm : public Pcm {
 public:
  AlsaPcm(const AlsaCalls& alsa, snd_pcm_t* pcm, unsigned channels)
      : alsa(alsa), pcm(pcm), channels(channels) {}
  ~AlsaPcm() override {
    if (pcm) alsa.close(pcm);
  }

  std::int64_t Write(const std::int16_t* samples, std::int64_t frames,
                     const std::atomic<bool>& cut) override;
  bool Start() override;
  bool Drop() override;
  bool Stop() override;
  std::int64_t Unplayed() override;
  bool WasAway() override;

 private:
  bool Fail();
  // Makes one call of ALSA, noting whether it kept the player for long.
  template <typename Call>
  auto Timed(Call call) {
    auto before = std::chrono::steady_clock::now();
    auto result = call();
    if (std::chrono::steady_clock::now() - before >= kAwayLimit) away = true;
    return result;
  }

  const AlsaCalls& alsa;
  snd_pcm_t* pcm;
  unsigned channels;
  bool away = false;
};

// A stream that takes nothing for the stall limit is left to the sink.
std::int64_t AlsaPcm::Write(const std::int16_t* samples, std::int64_t frames,
                            const std::atomic<bool>& cut) {
  std::int64_t took = 0;
  int waits = 0;
  int recoveries = 0;
  if (pcm && alsa.state(pcm) == SND_PCM_STATE_SETUP &&
      Timed([&] { return alsa.prepare(pcm); }) < 0) {
    Fail();
    return -1;
  }
  while (pcm && took < frames && !cut) {
    snd_pcm_sframes_t written = Timed([&] {
      return alsa.writei(pcm, samples + took * channels, frames - took);
    });
    if (written > 0) {
      took += written;
      waits = 0;
      recoveries = 0;
      continue;
    }
    if (written == 0) continue;
    int err = static_cast<int>(written);
    if (err == -EAGAIN) {
      err = alsa.wait(pcm, kWaitMillis);
      if (err == 0 && ++waits > kStalledWaits) return took;
      if (err >= 0) continue;
    }
    // An underrun (the player was held up) or a suspend can be recovered
    // from; anything else ends the sound. So does an error that comes back
    // straight after its recovery: pipewire's plugin, its server gone,
    // prepares again and again and fails every write.
    if (++recoveries > kRecoveriesWithoutSound ||
        Timed([&] { return alsa.recover(pcm, err, 1); }) < 0) {
      Fail();
      return -1;
    }
  }
  return pcm ? took : -1;
}

bool AlsaPcm::Start() {
  if (!pcm) return false;
  if (alsa.state(pcm) != SND_PCM_STATE_PREPARED) return true;
  return Timed([&] { return alsa.start(pcm); }) >= 0 || Fail();
}

bool AlsaPcm::Drop() {
  if (!pcm) return false;
  alsa.drop(pcm);
  return alsa.prepare(pcm) >= 0 || Fail();
}

// Without the prepare: the pulse plugin's prepare connects a new stream to
// the server, which then keeps the program busy while it waits for sound.
bool AlsaPcm::Stop() {
  if (!pcm) return false;
  return alsa.drop(pcm) >= 0 || Fail();
}

std::int64_t AlsaPcm::Unplayed() {
  snd_pcm_sframes_t delay = 0;
  if (!pcm || alsa.delay(pcm, &delay) < 0 || delay < 0) return 0;
  return delay;
}

bool AlsaPcm::WasAway() {
  bool was = away;
  away = false;
  return was;
}

bool AlsaPcm::Fail() {
  alsa.close(pcm);
  pcm = nullptr;
  return false;
}

bool SetUp(const AlsaCalls& alsa, snd_pcm_t* pcm, PcmFormat* format) {
  std::vector<char> hwSpace(alsa.hwParamsSizeof());
  std::vector<char> swSpace(alsa.swParamsSizeof());
  auto* hw = reinterpret_cast<snd_pcm_hw_params_t*>(hwSpace.data());
  auto* sw = reinterpret_cast<snd_pcm_sw_params_t*>(swSpace.data());
  unsigned rate = kWantedRate;
  unsigned channels = 1;
  unsigned bufferMicros = kBufferMicros;
  unsigned periodMicros = kPeriodMicros;
  snd_pcm_uframes_t periodFrames = 0;
  snd_pcm_uframes_t bufferFrames = 0;
  if (alsa.hwParamsAny(pcm, hw) < 0 ||
      alsa.hwParamsSetAccess(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      alsa.hwParamsSetFormat(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      alsa.hwParamsSetChannelsNear(pcm, hw, &channels) < 0 ||
      alsa.hwParamsSetRateNear(pcm, hw, &rate, nullptr) < 0 ||
      alsa.hwParamsSetBufferTimeNear(pcm, hw, &bufferMicros, nullptr) < 0 ||
      alsa.hwParamsSetPeriodTimeNear(pcm, hw, &periodMicros, nullptr) < 0 ||
      alsa.hwParams(pcm, hw) < 0 ||
      alsa.hwParamsGetPeriodSize(hw, &periodFrames, nullptr) < 0 ||
      alsa.hwParamsGetBufferSize(hw, &bufferFrames) < 0 || rate == 0 ||
      channels == 0) {
    return false;
  }
  format->rate = static_cast<int>(rate);
  format->channels = static_cast<int>(channels);
  format->periodFrames = static_cast<std::int64_t>(periodFrames);
  // A stream that starts after a silence starts with more in it than the
  // longest cycle a server runs (or with the whole run, when the sink starts
  // it after a shorter one): the server's first cycle after a silence may be
  // a long one, the quantum of the other clients (PipeWire's 2048 samples
  // for a recorder at its default latency), before it moves to this
  // stream's own short one, and a ring with less in it than that cycle takes
  // is heard as a hole. Less than the whole buffer: PulseAudio waits for
  // that much before it plays, and the pulse plugin's ring may never quite
  // hand it over.
  snd_pcm_uframes_t start = std::min<snd_pcm_uframes_t>(
      kLongestServerCycle + periodFrames,
      bufferFrames > periodFrames ? bufferFrames - periodFrames : bufferFrames);
  return alsa.swParamsCurrent(pcm, sw) >= 0 &&
         alsa.swParamsSetStartThreshold(pcm, sw, start) >= 0 &&
         alsa.swParamsSetAvailMin(pcm, sw, periodFrames) >= 0 &&
         alsa.swParams(pcm, sw) >= 0 &&
         // The pulse plugin takes its stream's start level from these at
         // the prepare; the first one ran before them.
         alsa.prepare(pcm) >= 0;
}

std::unique_ptr<Pcm> OpenAlsaPcm(PcmFormat* format) {
  const AlsaCalls* alsa = LoadAlsa();
  if (!alsa) return nullptr;
  // Without a sound card ALSA prints its reasons to stderr, over the screen.
  alsa->libErrorSetHandler(IgnoreAlsaMessage);
  snd_pcm_t* pcm = nullptr;
  if (alsa->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) <
      0) {
    return nullptr;
  }
  if (!SetUp(*alsa, pcm, format)) {
    alsa->close(pcm);
    return nullptr;
  }
  // A block of silence, started and stopped at once: the stream is set up
  // with the server now, in the background. It is never played out: a
  // server's drain may take seconds (PulseAudio's null sink did 0.3 to
  // 1.9 s), and a device opened for a tone must be ready within the tone.
  auto device = std::make_unique<AlsaPcm>(*alsa, pcm, format->channels);
  std::vector<std::int16_t> block(format->periodFrames * format->channels);
  std::atomic<bool> never{false};
  if (device->Write(block.data(), format->periodFrames, never) !=
          format->periodFrames ||
      !device->Start() || !device->Stop()) {
    return nullptr;
  }
  // A slow open is the player's to judge, as the device's return; the
  // stream holds nothing of it.
  device->WasAway();
  return device;
}

}  // namespace

std::unique_ptr<ToneSink> OpenAlsaSink(console::Clock& clock) {
  PcmFormat format;
  std::unique_ptr<Pcm> pcm = OpenAlsaPcm(&format);
  if (!pcm) return nullptr;
  return MakePcmSink(std::move(pcm), format, PcmTiming(), clock, OpenAlsaPcm);
}

bool BuiltWithAlsa() { return true; }

}  // namespace sound

#else

namespace sound {

std::unique_ptr<ToneSink> OpenAlsaSink(console::Clock&) { return nullptr; }

bool BuiltWithAlsa() { return false; }

}  // namespace sound

#endif
