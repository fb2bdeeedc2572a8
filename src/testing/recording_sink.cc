// The recording sink and speaker.
#include "testing/recording_sink.h"

#include <chrono>

#include <gtest/gtest.h>

namespace testing_fakes {
namespace {

// Only for a broken player; a working one settles in microseconds.
constexpr std::chrono::seconds kSettleLimit{20};

std::unique_ptr<RecordingSink> NewSink(RecordingSink** keep) {
  auto sink = std::make_unique<RecordingSink>();
  *keep = sink.get();
  return sink;
}

}  // namespace

// Tones that ended by now are dropped first, so an empty schedule means silence already. Otherwise
// the last entry's end period, turned into nanoseconds by RunNanos, is the answer.
std::int64_t SpeakerProbe::SilentAt(sound::Speaker& speaker) {
  std::int64_t now = speaker.clock.MonotonicNanos();
  speaker.DropFinished(now);
  if (speaker.schedule.empty()) return now;
  return speaker.RunNanos(speaker.schedule.back().EndPeriod());
}

bool SpeakerProbe::Settle(sound::Speaker& speaker,
                          std::chrono::milliseconds limit) {
  using State = sound::Speaker::PlayerState;
  std::unique_lock<std::mutex> lock(speaker.mutex);
  // Empty orders alone are not enough: the player may have taken the last one and still be busy
  // with it, or be opening. The wait releases the mutex, and at the limit it returns the
  // condition's value then, hence false.
  return speaker.settled.wait_for(lock, limit, [&] {
    return speaker.orders.empty() && speaker.state != State::kBusy &&
           speaker.state != State::kOpening;
  });
}

void RecordingSink::Play(const sound::SinkTone& tone,
                         const std::atomic<bool>&) {
  std::lock_guard<std::mutex> lock(mutex);
  tones.push_back(tone);
  inRun = true;
}

void RecordingSink::Cut() {
  std::lock_guard<std::mutex> lock(mutex);
  ++cuts;
  inRun = false;
}

std::optional<std::chrono::nanoseconds> RecordingSink::Slack() {
  std::lock_guard<std::mutex> lock(mutex);
  // Outside a run, or with a negative slackNanos (the default is -1), there is no limit to report.
  // During a run 0 counts as a limit, of no time at all.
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

// `sink` is declared before `speaker`, so it is set to null first and then filled in by NewSink
// while `speaker` is built. In the other order the null would overwrite the pointer.
RecordingSpeaker::RecordingSpeaker(FakeConsole& fake)
    : sink(nullptr), speaker(fake.clock, NewSink(&sink)), fake(fake) {
  fake.console.speaker = &speaker;
}

// Takes the speaker out of the console before the member is destroyed; `fake` must therefore
// outlive this object.
RecordingSpeaker::~RecordingSpeaker() { fake.console.speaker = nullptr; }

std::vector<sound::SinkTone> RecordingSpeaker::Tones() {
  // A failed EXPECT_TRUE lets the test go on, so after a time-out the tones recorded so far are
  // returned.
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
