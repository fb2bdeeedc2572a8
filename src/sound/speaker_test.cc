// Tones: the rules of PlayTone, the player's timing on the fake clock, the
// stop, and the beep of byte 7.
#include "sound/speaker.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "testing/fake_console.h"
#include "testing/recording_sink.h"

namespace sound {
namespace {

using testing_fakes::FakeConsole;
using testing_fakes::RecordingSpeaker;

// Runs `body`; the error number it ended with, or -1 when it returned.
template <typename Body>
int ErrorOf(Body body) {
  try {
    body();
  } catch (const console::ProgramEnd& end) {
    return end.errorNumber;
  }
  return -1;
}

TEST(PeriodsToNanos, TimerPeriods) {
  struct {
    std::int64_t in;
    std::int64_t want;
  } kCases[] = {{0, 0},
                {1, 1'716'418},
                {33, 56'641'819},
                {66, 113'283'639},
                {65535, 112'485'505'145}};
  for (const auto& c : kCases) EXPECT_EQ(PeriodsToNanos(c.in), c.want) << c.in;
}

enum class Outcome { Fails, Stops, Nothing, Queues };

TEST(PlayTone, Rules) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  struct {
    const char* in;
    std::int16_t frequency;
    float duration;
    Outcome want;
    int periods;
  } kCases[] = {
      {"negative", 200, -1, Outcome::Fails, 0},
      {"slightly negative", 200, -0.01f, Outcome::Fails, 0},
      {"negative, frequency 0", 0, -1, Outcome::Fails, 0},
      {"not a number", 200, kNan, Outcome::Fails, 0},
      {"infinite", 200, kInf, Outcome::Fails, 0},
      {"rounds to 65536", 200, 65535.5f, Outcome::Fails, 0},
      {"65536", 200, 65536, Outcome::Fails, 0},
      {"huge, frequency 36", 36, 70000, Outcome::Fails, 0},
      {"zero", 200, 0, Outcome::Stops, 0},
      {"zero, frequency 36", 36, 0, Outcome::Stops, 0},
      {"zero, negative frequency", -5, 0, Outcome::Stops, 0},
      {"minus zero", 200, -0.0f, Outcome::Stops, 0},
      {"too short to sound", 200, 0.02f, Outcome::Nothing, 0},
      {"too short, frequency 36", 36, 0.02f, Outcome::Nothing, 0},
      {"one period", 200, 0.05f, Outcome::Queues, 1},
      {"tie 5.5 to 6", 200, 0.25f, Outcome::Queues, 9},
      {"tie 16.5 to 16", 200, 0.75f, Outcome::Queues, 24},
      {"right-answer tone", 200, 1, Outcome::Queues, 33},
      {"wrong-answer tone", 60, 2, Outcome::Queues, 66},
      {"pause", 0, 1, Outcome::Queues, 33},
      {"frequency 36", 36, 1, Outcome::Fails, 0},
      {"frequency 37", 37, 1, Outcome::Queues, 33},
      {"frequency 1", 1, 1, Outcome::Fails, 0},
      {"negative frequency", -1, 1, Outcome::Fails, 0},
      {"highest frequency", 32767, 1, Outcome::Queues, 33},
      {"longest below the cap", 200, 1985, Outcome::Queues, 65505},
      {"length capped", 200, 1986, Outcome::Queues, 65535},
      {"n capped", 200, 65535, Outcome::Queues, 65535},
      {"rounds to 65535", 200, 65535.4f, Outcome::Queues, 65535},
  };
  for (const auto& c : kCases) {
    FakeConsole fake;
    RecordingSpeaker speaker(fake);
    console::PlayTone(60, 2);  // already sounding
    ASSERT_EQ(speaker.Tones().size(), 1u);
    int error = ErrorOf([&] { console::PlayTone(c.frequency, c.duration); });
    std::vector<SinkTone> tones = speaker.Tones();
    EXPECT_EQ(error,
              c.want == Outcome::Fails ? console::kIllegalFunctionCall : -1)
        << c.in;
    EXPECT_EQ(speaker.Cuts(), c.want == Outcome::Stops ? 1 : 0) << c.in;
    ASSERT_EQ(tones.size(), c.want == Outcome::Queues ? 2u : 1u) << c.in;
    if (c.want == Outcome::Queues) {
      EXPECT_EQ(tones[1].frequency, c.frequency) << c.in;
      EXPECT_EQ(tones[1].periods, c.periods) << c.in;
      EXPECT_EQ(tones[1].firstPeriod, 66) << c.in;
    }
  }
}

TEST(PlayTone, FailureNamesTheCaller) {
  FakeConsole fake;
  int line = __LINE__ + 2;
  console::ProgramEnd end =
      testing_fakes::RunUntilEnd([] { console::PlayTone(36, 1); });
  EXPECT_EQ(end.errorNumber, console::kIllegalFunctionCall);
  EXPECT_EQ(end.where.line, line);
  EXPECT_EQ(end.where.module, console::Module::Main);
}

struct Call {
  std::int16_t frequency;
  float duration;
  std::int64_t returnsAt;  // periods after the first call
};

// Every call returns at its time on the fake clock, and the tones follow one
// another with no gap, whether or not they can be heard.
TEST(PlayTone, WaitsOnThePlayersSchedule) {
  struct {
    const char* in;
    std::vector<Call> calls;
  } kCases[] = {
      // The first returns at once; the second waits until the first has
      // less than two periods left.
      {"right answer", {{200, 1, 0}, {300, 1, 32}}},
      {"wrong answer", {{60, 2, 0}}},
      // The third finds one tone waiting and one period left: it goes on;
      // the fourth finds two waiting.
      {"four tones", {{200, 1, 0}, {300, 1, 32}, {400, 1, 32}, {500, 1, 65}}},
      {"a pause between", {{200, 1, 0}, {0, 1, 32}, {300, 1, 32}}},
      // One-period tones: the fourth call finds two tones waiting to start.
      {"short tones",
       {{200, 0.05f, 0}, {300, 0.05f, 0}, {400, 0.05f, 0}, {500, 0.05f, 1}}},
  };
  for (const auto& c : kCases) {
    for (bool heard : {true, false}) {
      FakeConsole fake;
      RecordingSpeaker recording(fake);
      Speaker silent(fake.clock, MakeSilentSink());
      if (!heard) fake.console.speaker = &silent;
      std::int64_t start = fake.clock.monotonic;
      for (const Call& call : c.calls) {
        console::PlayTone(call.frequency, call.duration);
        EXPECT_EQ(fake.clock.monotonic, start + PeriodsToNanos(call.returnsAt))
            << c.in << (heard ? "" : ", silent") << ", " << call.frequency;
      }
      if (!heard) continue;
      std::vector<SinkTone> tones = recording.Tones();
      ASSERT_EQ(tones.size(), c.calls.size()) << c.in;
      std::int64_t period = 0;
      for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, c.calls[i].frequency) << c.in << i;
        EXPECT_EQ(tones[i].firstPeriod, period) << c.in << i;
        EXPECT_EQ(tones[i].startNanos, start + PeriodsToNanos(period))
            << c.in << i;
        period += tones[i].periods;
      }
    }
  }
}

TEST(PlayTone, AfterSilenceAToneStartsANewRunAtOnce) {
  FakeConsole fake;
  RecordingSpeaker speaker(fake);
  console::PlayTone(200, 1);
  console::PlayTone(300, 1);
  fake.clock.monotonic += 1'000'000'000;  // the answer's screen, then a key
  std::int64_t now = fake.clock.monotonic;
  console::PlayTone(60, 2);
  EXPECT_EQ(fake.clock.monotonic, now);
  std::vector<SinkTone> tones = speaker.Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[2].firstPeriod, 0);
  EXPECT_EQ(tones[2].startNanos, now);
}

TEST(StopAllTones, CutsOffAndEmptiesTheQueue) {
  struct {
    const char* in;
    void (*stop)();
  } kCases[] = {
      {"StopAllTones", [] { console::StopAllTones(); }},
      {"duration 0", [] { console::PlayTone(36, 0); }},
      {"the end", [] { console::ShowEnd(console::ProgramEnd{}); }},
  };
  for (const auto& c : kCases) {
    FakeConsole fake;
    RecordingSpeaker speaker(fake);
    console::PlayTone(200, 1);
    console::PlayTone(300, 1);
    ASSERT_EQ(speaker.Tones().size(), 2u) << c.in;
    c.stop();
    EXPECT_EQ(speaker.Cuts(), 1) << c.in;
    std::int64_t now = fake.clock.monotonic;
    console::PlayTone(200, 1);  // nothing left to wait for
    console::PlayTone(300, 1);
    EXPECT_EQ(fake.clock.monotonic, now + PeriodsToNanos(32)) << c.in;
    std::vector<SinkTone> tones = speaker.Tones();
    ASSERT_EQ(tones.size(), 4u) << c.in;
    EXPECT_EQ(tones[2].firstPeriod, 0) << c.in;
    EXPECT_EQ(tones[2].startNanos, now) << c.in;
  }
}

// A device still busy with a tone gives it up as soon as the tones are cut:
// the player's Play returns, the rest of the tone is dropped and the queued
// tones never start.
TEST(StopAllTones, CutsOffATonePlayingNow) {
  // Plays each tone until told to stop, looking at the cut between writes as
  // a device with a full buffer does.
  class BusySink : public ToneSink {
   public:
    bool Audible() override { return true; }
    void Play(const SinkTone&, const std::atomic<bool>& cut) override {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++started;
      }
      startedOne.notify_all();
      while (!cut) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> lock(mutex);
      cutWhilePlaying = true;
    }
    void Cut() override {
      std::lock_guard<std::mutex> lock(mutex);
      ++cuts;
    }
    std::mutex mutex;
    std::condition_variable startedOne;
    int started = 0;
    int cuts = 0;
    bool cutWhilePlaying = false;
  };
  FakeConsole fake;
  auto owned = std::make_unique<BusySink>();
  BusySink& sink = *owned;
  Speaker speaker(fake.clock, std::move(owned));
  fake.console.speaker = &speaker;
  console::PlayTone(200, 2000);
  speaker.Queue(300, 33);
  {
    std::unique_lock<std::mutex> lock(sink.mutex);
    ASSERT_TRUE(sink.startedOne.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return sink.started == 1; }));
  }
  console::StopAllTones();
  EXPECT_TRUE(
      testing_fakes::SpeakerProbe::Settle(speaker, std::chrono::seconds(30)));
  std::lock_guard<std::mutex> lock(sink.mutex);
  EXPECT_TRUE(sink.cutWhilePlaying);
  EXPECT_EQ(sink.cuts, 1);
  EXPECT_EQ(sink.started, 1);  // the queued 300 Hz never started
  fake.console.speaker = nullptr;
}

TEST(RingBeep, ByteSevenQueuesOneBeepBehindTheTonesWithoutWaiting) {
  FakeConsole fake;
  RecordingSpeaker speaker(fake);
  console::PlayTone(200, 1);
  console::PlayTone(300, 1);
  std::int64_t now = fake.clock.monotonic;
  console::PrintText("a\a\a");
  console::PrintLine("\ab");
  EXPECT_EQ(fake.clock.monotonic, now);
  EXPECT_EQ(fake.Text().substr(0, 3), "ab\n");
  EXPECT_EQ(fake.backend.bells, 0);
  std::vector<SinkTone> tones = speaker.Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[2].firstPeriod, 66);
  EXPECT_GE(tones[2].frequency, 37);
  EXPECT_GT(tones[2].periods, 0);
  // Once that beep has started, the next byte 7 is a beep of its own.
  fake.clock.monotonic = tones[2].startNanos;
  console::PrintText("\a");
  EXPECT_EQ(speaker.Tones().size(), 4u);
}

TEST(RingBeep, RingsTheTerminalBellWhereNothingIsHeard) {
  FakeConsole fake;
  console::PrintText("\a");
  EXPECT_EQ(fake.backend.bells, 1);
  Speaker silent(fake.clock, MakeSilentSink());
  fake.console.speaker = &silent;
  console::PrintText("x\a\a");
  EXPECT_EQ(fake.backend.bells, 3);
  fake.console.speaker = nullptr;
}

TEST(RingBeep, AfterTheDeviceFailedRingsTheBellAndKeepsThePace) {
  FakeConsole fake;
  RecordingSpeaker speaker(fake);
  console::PlayTone(200, 1);
  speaker.sink->audible = false;
  std::int64_t start = fake.clock.monotonic;
  console::PlayTone(300, 1);
  EXPECT_EQ(fake.clock.monotonic, start + PeriodsToNanos(32));
  console::PrintText("\a");
  EXPECT_EQ(fake.backend.bells, 1);
  EXPECT_EQ(speaker.Tones().size(), 2u);  // and no beep among the tones
}

// Waits (30 s at most, for a loaded machine) until `done` holds.
template <typename Done>
bool WaitUntil(Done done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(Player, FinishesARunOnlyWhenTheSinkCanWaitNoLonger) {
  FakeConsole fake;
  RecordingSpeaker speaker(fake);
  speaker.sink->slackNanos = 3'600'000'000'000;  // an hour
  console::PlayTone(200, 1);
  console::PlayTone(300, 1);
  ASSERT_EQ(speaker.Tones().size(), 2u);
  EXPECT_EQ(speaker.sink->Finishes(), 0);
  console::StopAllTones();  // a cut ends the run without a finish
  EXPECT_EQ(speaker.Cuts(), 1);
  speaker.sink->slackNanos = 0;
  console::PlayTone(60, 2);
  EXPECT_TRUE(WaitUntil([&] { return speaker.sink->Finishes() == 1; }));
  EXPECT_EQ(speaker.Cuts(), 1);
}

// The device of the lazy speaker's tests: how often it was opened, and
// what each open gives. The player thread writes it before the speaker's
// open ends; tests read it after Audible() or the speaker's end.
struct Device {
  int opens = 0;
  bool present = true;
  testing_fakes::RecordingSink* sink = nullptr;  // the last one opened
};
Device device;

std::unique_ptr<ToneSink> OpenDevice(console::Clock&) {
  ++device.opens;
  if (!device.present) return nullptr;
  auto sink = std::make_unique<testing_fakes::RecordingSink>();
  device.sink = sink.get();
  return sink;
}

TEST(LazySpeaker, OpensTheDeviceOnceAndOnlyWhenSoundIsWanted) {
  struct {
    const char* in;
    void (*use)(Speaker&);
    int opens;
  } kCases[] = {
      {"nothing", [](Speaker&) {}, 0},
      {"a cut", [](Speaker& s) { s.StopAll(); }, 0},
      {"the wait for room", [](Speaker& s) { s.WaitForRoom(); }, 0},
      {"open", [](Speaker& s) { s.Open(); }, 1},
      {"open twice", [](Speaker& s) { s.Open(), s.Open(); }, 1},
      {"a tone", [](Speaker& s) { s.Queue(200, 33); }, 1},
      {"the beep's question", [](Speaker& s) { s.Audible(); }, 1},
  };
  for (const auto& c : kCases) {
    device = {};
    FakeConsole fake;
    {
      Speaker speaker(fake.clock, OpenDevice);
      c.use(speaker);
      if (c.opens > 0) {
        EXPECT_TRUE(speaker.Audible()) << c.in;  // waits for the open
      }
    }
    EXPECT_EQ(device.opens, c.opens) << c.in;
  }
}

TEST(LazySpeaker, TonesQueuedWhileItOpensReachTheDevice) {
  device = {};
  FakeConsole fake;
  Speaker speaker(fake.clock, OpenDevice);
  fake.console.speaker = &speaker;
  console::PrepareSound();
  console::PlayTone(200, 1);
  console::PlayTone(300, 1);
  ASSERT_TRUE(
      testing_fakes::SpeakerProbe::Settle(speaker, std::chrono::seconds(30)));
  ASSERT_TRUE(speaker.Audible());
  std::vector<SinkTone> tones = device.sink->Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[1].frequency, 300);
  EXPECT_EQ(tones[1].firstPeriod, 33);
  fake.console.speaker = nullptr;
}

TEST(LazySpeaker, WithoutADeviceTheBeepIsTheBellAndThePaceStays) {
  device = {};
  device.present = false;
  FakeConsole fake;
  Speaker speaker(fake.clock, OpenDevice);
  fake.console.speaker = &speaker;
  std::int64_t start = fake.clock.monotonic;
  console::PlayTone(200, 1);
  console::PlayTone(300, 1);
  EXPECT_EQ(fake.clock.monotonic, start + PeriodsToNanos(32));
  console::PrintText("\a");
  EXPECT_EQ(fake.backend.bells, 1);
  EXPECT_EQ(device.opens, 1);
  fake.console.speaker = nullptr;
}

}  // namespace
}  // namespace sound
