// The recording sink and speaker.
#include "testing/recording_sink.h"

#include <chrono>

#include <gtest/gtest.h>

namespace testing_fakes {
namespace {

// Only for a broken player; a working one settles in microseconds.
constexpr std::chrono::seconds kSettleLimit{20};

// Hands back a raw pointer as well as ownership, so that the sink can still be read once a speaker
// holds it.
std::unique_ptr<RecordingSink> NewSink(RecordingSink** keep) {
  auto sink = std::make_unique<RecordingSink>();
  *keep = sink.get();
  return sink;
}

}  // namespace

std::int64_t SpeakerProbe::SilentAt(sound::Speaker& speaker) {
  return speaker.SilentAt();
}

bool SpeakerProbe::Settle(sound::Speaker& speaker,
                          std::chrono::milliseconds limit) {
  return speaker.Settle(limit);
}

void RecordingSink::Play(const sound::SinkTone& tone,
                         const std::atomic<bool>&) {
  std::lock_guard<std::mutex> lock(mutex);
  tones.push_back(tone);
  // Stays true until Cut or Finish, so Slack can give a time only while a run is open.
  inRun = true;
}

void RecordingSink::Cut() {
  std::lock_guard<std::mutex> lock(mutex);
  ++cuts;
  inRun = false;
}

std::optional<std::chrono::nanoseconds> RecordingSink::Slack() {
  std::lock_guard<std::mutex> lock(mutex);
  // The default of -1 gives none even during a run, while 0 gives a wait of zero nanoseconds.
  if (!inRun || slackNanos < 0) return std::nullopt;
  return std::chrono::nanoseconds(slackNanos);
}

void RecordingSink::Finish(const std::atomic<bool>&) {
  std::lock_guard<std::mutex> lock(mutex);
  ++finishes;
  inRun = false;
}

int RecordingSink::Finishes() {
  std::lock_guard<std::mutex> lock(mutex);
  return finishes;
}

std::vector<sound::SinkTone> RecordingSink::Tones() {
  std::lock_guard<std::mutex> lock(mutex);
  return tones;
}

int RecordingSink::Cuts() {
  std::lock_guard<std::mutex> lock(mutex);
  return cuts;
}

// Members are initialised in declaration order: sink becomes null first, then NewSink fills it
// through its address while speaker is built. With sink declared after speaker, the null would
// overwrite that pointer.
RecordingSpeaker::RecordingSpeaker(FakeConsole& fake)
    : sink(nullptr),
      // The fake clock jumps while the player may still hold a tone: such a
      // tone is not late.
      speaker(fake.clock, NewSink(&sink), {.dropLate = false}),
      fake(fake) {
  fake.console.speaker = &speaker;
}

// The body runs before the members are destroyed, so the console drops its pointer while the
// speaker still exists.
RecordingSpeaker::~RecordingSpeaker() { fake.console.speaker = nullptr; }

std::vector<sound::SinkTone> RecordingSpeaker::Tones() {
  // A timeout fails the test without stopping it; the tones recorded so far are still returned.
  EXPECT_TRUE(SpeakerProbe::Settle(speaker, kSettleLimit))
      << "the player did not settle";
  return sink->Tones();
}

int RecordingSpeaker::Cuts() {
  EXPECT_TRUE(SpeakerProbe::Settle(speaker, kSettleLimit))
      << "the player did not settle";
  return sink->Cuts();
}

}  // namespace testing_fakes
