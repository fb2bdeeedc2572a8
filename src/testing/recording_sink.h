// A tone sink that keeps what the player handed it, and a speaker on the fake
// clock built on it, for tests that check tones and their timing.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sound/speaker.h"
#include "sound/tone_sink.h"
#include "testing/fake_console.h"

namespace testing_fakes {

// What tests ask of a speaker and the program never does, through its
// public interface.
class SpeakerProbe {
 public:
  // The monotonic time at which the last queued tone ends (now if none).
  static std::int64_t SilentAt(sound::Speaker& speaker);
  // Waits until the player has handed every queued tone to the sink and
  // carried out every cut. False if that took longer than `limit`.
  static bool Settle(sound::Speaker& speaker, std::chrono::milliseconds limit);
};

class RecordingSink : public sound::ToneSink {
 public:
  bool Audible() override { return audible; }
  void Play(const sound::SinkTone& tone, const std::atomic<bool>& cut) override;
  void Cut() override;
  std::optional<std::chrono::nanoseconds> Slack() override;
  void Finish(const std::atomic<bool>& cut) override;

  std::vector<sound::SinkTone> Tones();
  int Cuts();
  int Finishes();
  // How long the sink can wait for a run's next tone (while a run plays);
  // none: it never needs to finish a run.
  std::atomic<std::int64_t> slackNanos{-1};

  // Cleared by a test to stand for a device that failed during the run.
  std::atomic<bool> audible{true};

 private:
  std::mutex mutex;
  std::vector<sound::SinkTone> tones;
  int cuts = 0;
  int finishes = 0;
  bool inRun = false;
};

// A speaker on `fake`'s clock that records its tones, installed in `fake`'s
// console while it lives.
class RecordingSpeaker {
 public:
  explicit RecordingSpeaker(FakeConsole& fake);
  ~RecordingSpeaker();

  // Once the player has handed everything over: the tones, and the cuts.
  std::vector<sound::SinkTone> Tones();
  int Cuts();

  RecordingSink* sink;  // owned by speaker
  sound::Speaker speaker;

 private:
  FakeConsole& fake;
};

}  // namespace testing_fakes
