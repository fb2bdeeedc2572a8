// The sink of a machine without sound: tones are dropped, their timing stays
// with the player's schedule.
#include "sound/tone_sink.h"

namespace sound {
namespace {

class SilentSink : public ToneSink {
 public:
  bool Audible() override { return false; }
  void Play(const SinkTone&, const std::atomic<bool>&) override {}
  void Cut() override {}
};

}  // namespace

std::unique_ptr<ToneSink> MakeSilentSink() {
  return std::make_unique<SilentSink>();
}

}  // namespace sound
