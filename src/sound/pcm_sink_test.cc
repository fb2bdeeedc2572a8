// The sample sink on a fake stream: what a run writes (lead, tones, tail),
// when a run ends, and what a cut or a failed device does.
#include "sound/pcm_sink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/speaker.h"
#include "sound/tone_timing.h"
#include "testing/fake_console.h"

namespace sound {
namespace {

constexpr PcmFormat kFormat{.rate = 48000, .channels = 1, .periodFrames = 256};
constexpr PcmTiming kTiming{
    .leadMicros = 10'000, .marginMicros = 4'000, .silenceAheadMicros = 12'000};
constexpr std::size_t kLead = 480;     // 10 ms at 48 kHz
constexpr std::size_t kIdle = 14'400;  // 300 ms

// Keeps every frame written and names every other call, in order.
struct StreamRecord {
  std::vector<std::int16_t> frames;
  std::vector<std::string> calls;
  bool failWrites = false;
  // Stalls (takes nothing) once this many frames have been written, until a
  // drop; with `stallAgain` the stall outlasts the drop too.
  std::int64_t stallAt = -1;
  bool stallAgain = false;
  std::int64_t unplayed = 0;  // what the stream says it has still to play
  // A stall takes this long on `clock`, when given.
  testing_fakes::FakeClock* clock = nullptr;
  std::int64_t stallNanos = 0;
  // Once this many frames have been written, a call was held by the server.
  std::int64_t awayAt = -1;
  std::vector<std::int16_t> dropped;  // everything written before a drop
};

class FakePcm : public Pcm {
 public:
  explicit FakePcm(StreamRecord& record) : record(record) {}
  std::int64_t Write(const std::int16_t* samples, std::int64_t count,
                     const std::atomic<bool>&) override {
    if (record.failWrites) return -1;
    std::int64_t have =
        static_cast<std::int64_t>(record.frames.size() + record.dropped.size());
    if (record.stallAt >= 0) {
      std::int64_t asked = count;
      count = std::clamp<std::int64_t>(record.stallAt - have, 0, count);
      if (count < asked && record.clock)
        record.clock->monotonic += record.stallNanos;
    }
    record.frames.insert(record.frames.end(), samples, samples + count);
    if (record.calls.empty() || record.calls.back() != "write") {
      record.calls.push_back("write");
    }
    return count;
  }
  bool Start() override { return Note("start"); }
  std::int64_t Unplayed() override { return record.unplayed; }
  bool WasAway() override {
    std::int64_t have =
        static_cast<std::int64_t>(record.frames.size() + record.dropped.size());
    if (record.awayAt < 0 || have < record.awayAt) return false;
    record.awayAt = -1;
    return true;
  }
  // Unplayed sound is gone: here, all of it.
  bool Drop() override {
    record.dropped.insert(record.dropped.end(), record.frames.begin(),
                          record.frames.end());
    record.frames.clear();
    if (!record.stallAgain) record.stallAt = -1;
    return Note("drop");
  }

 private:
  bool Note(const char* call) {
    record.calls.push_back(call);
    return true;
  }
  StreamRecord& record;
};

struct Stretch {
  bool sound;
  std::size_t frames;
};

// The record as stretches of silence and of sound.
std::vector<Stretch> Stretches(const std::vector<std::int16_t>& frames) {
  std::vector<Stretch> out;
  for (std::int16_t v : frames) {
    bool sound = v != 0;
    if (out.empty() || out.back().sound != sound) out.push_back({sound, 0});
    ++out.back().frames;
  }
  return out;
}

class PcmSinkTest : public ::testing::Test {
 protected:
  PcmSinkTest()
      : sink(MakePcmSink(std::make_unique<FakePcm>(record), kFormat, kTiming,
                         clock)) {}

  void Play(int frequency, int periods, std::int64_t firstPeriod) {
    sink->Play({.frequency = frequency,
                .periods = periods,
                .firstPeriod = firstPeriod,
                .startNanos = clock.monotonic},
               cut);
  }

  // What the player does once the run's tones have been handed over: waits
  // out the sink's slack and finishes, until the run has ended.
  void RunOut() {
    for (int i = 0; i < 100000 && sink->Slack(); ++i) {
      clock.monotonic += sink->Slack()->count() + 1;
      sink->Finish(cut);
    }
    ASSERT_FALSE(sink->Slack()) << "the run never ended";
  }

  StreamRecord record;
  testing_fakes::FakeClock clock;
  std::atomic<bool> cut{false};
  std::unique_ptr<ToneSink> sink;
};

TEST_F(PcmSinkTest, ARunIsLeadTonesThenSilenceUntilTheStreamStops) {
  struct {
    const char* in;
    std::vector<int> frequencies;  // each 33 periods, back to back
    std::size_t sound;             // frames of sound in the run
  } kCases[] = {
      // 2718 + 2719: the boundaries come from the run's period count.
      {"right answer", {200, 300}, 5437},
      {"one tone", {60}, 2718},
      {"three tones", {200, 300, 400}, 8156},
  };
  for (const auto& c : kCases) {
    record = StreamRecord();
    int first = 0;
    for (int f : c.frequencies) {
      Play(f, 33, first);
      first += 33;
    }
    EXPECT_EQ(record.calls.back(), "start") << c.in;
    RunOut();
    std::vector<Stretch> parts = Stretches(record.dropped);
    ASSERT_EQ(parts.size(), 3u) << c.in;
    EXPECT_EQ(parts[0].frames, kLead) << c.in;
    EXPECT_EQ(parts[1].frames, c.sound) << c.in;
    // Silence for the idle time, a top-up more at most, then the stop.
    EXPECT_GE(parts[2].frames, kIdle) << c.in;
    EXPECT_LT(parts[2].frames, kIdle + kLead + 2 * 256) << c.in;
    EXPECT_EQ(record.calls.back(), "drop") << c.in;
    EXPECT_FALSE(sink->Slack()) << c.in;
  }
}

// A server that plays the stream late (PulseAudio beside a client at a high
// latency): the stream is stopped only once all it has still to play is
// silence, so the last tone is never dropped.
TEST_F(PcmSinkTest, TheStreamStopsOnlyWhenAllItHasNotPlayedIsSilence) {
  record.unplayed = 96'000;  // 2 s
  Play(60, 66, 0);
  RunOut();
  std::vector<Stretch> parts = Stretches(record.dropped);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_GE(parts[2].frames, 96'000u);
  EXPECT_EQ(record.calls.back(), "drop");
}

// A run that follows while the last one's silence plays goes on in the same
// stream, its first tone as far behind its schedule as the lead; one after
// the stream stopped starts it again with a lead.
TEST_F(PcmSinkTest, ARunSoonAfterTheLastGoesOnInTheSameStream) {
  std::int64_t start = clock.monotonic;
  Play(200, 33, 0);
  std::int64_t next = start + 100'000'000;
  sink->Play(
      {.frequency = 60, .periods = 66, .firstPeriod = 0, .startNanos = next},
      cut);
  std::vector<Stretch> parts = Stretches(record.frames);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1].frames, 2718u);
  EXPECT_EQ(parts[0].frames + parts[1].frames + parts[2].frames,
            kLead + 4800u);  // 100 ms after the first tone's start
  EXPECT_EQ(parts[3].frames, 5437u);
  EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "drop"), 0);
  RunOut();
  record = StreamRecord();
  Play(300, 33, 0);
  parts = Stretches(record.frames);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].frames, kLead);
}

// The silence kept going after a run reaches at most its set distance
// beyond now (12 ms here), so a run that starts in it is heard hardly later
// than one that starts the stream, however long the silence has gone on.
TEST_F(PcmSinkTest, ARunInTheLastOnesSilenceIsHardlyLaterThanAFreshOne) {
  constexpr std::int64_t kSilenceAhead = 576;  // 12 ms at 48 kHz
  for (std::int64_t silentMillis : {5, 30, 100, 250}) {
    record = StreamRecord();
    sink =
        MakePcmSink(std::make_unique<FakePcm>(record), kFormat, kTiming, clock);
    std::int64_t start = clock.monotonic;
    Play(200, 33, 0);
    std::int64_t toneEnd = start + 2718 * 1'000'000'000LL / 48000;
    while (clock.monotonic < toneEnd + silentMillis * 1'000'000) {
      clock.monotonic += sink->Slack()->count() + 1;
      sink->Finish(cut);
    }
    std::int64_t at = clock.monotonic;
    sink->Play(
        {.frequency = 60, .periods = 66, .firstPeriod = 0, .startNanos = at},
        cut);
    std::vector<Stretch> parts = Stretches(record.frames);
    ASSERT_EQ(parts.size(), 4u) << silentMillis;
    std::int64_t before = static_cast<std::int64_t>(
        parts[0].frames + parts[1].frames + parts[2].frames);
    std::int64_t late = before - (at - start) * 48000 / 1'000'000'000;
    EXPECT_GE(late, static_cast<std::int64_t>(kLead)) << silentMillis;
    EXPECT_LE(late, kSilenceAhead + 1)
        << "after " << silentMillis << " ms of silence";
  }
}

TEST_F(PcmSinkTest, EachToneStartsAtTheHighHalfOfItsSquareWave) {
  Play(200, 33, 0);
  Play(300, 33, 33);
  // 48000 / 400 = 120 frames per half period at 200 Hz, 80 at 300 Hz.
  const std::vector<std::int16_t>& f = record.frames;
  ASSERT_GT(f.size(), kLead + 2718 + 80u);
  EXPECT_GT(f[kLead], 0);
  EXPECT_GT(f[kLead + 119], 0);
  EXPECT_LT(f[kLead + 120], 0);
  EXPECT_GT(f[kLead + 2718], 0);
  EXPECT_LT(f[kLead + 2718 + 80], 0);
}

TEST_F(PcmSinkTest, SlackIsTheSoundWrittenBeyondNowLessTheMargin) {
  EXPECT_FALSE(sink->Slack());
  std::int64_t start = clock.monotonic;
  Play(60, 66, 0);  // 10 ms lead + 5437 frames: 123.27 ms of sound
  std::int64_t sound = (kLead + 5437) * 1'000'000'000LL / 48000;
  EXPECT_EQ(sink->Slack()->count(), sound - 4'000'000);
  clock.monotonic = start + sound - 5'000'000;
  EXPECT_EQ(sink->Slack()->count(), 1'000'000);
  clock.monotonic = start + sound;  // late: finish now
  EXPECT_EQ(sink->Slack()->count(), 0);
  // The run's next tone adds to its sound.
  Play(200, 33, 66);
  std::int64_t longer = (kLead + 5437 + 2719) * 1'000'000'000LL / 48000;
  EXPECT_EQ(sink->Slack()->count(), longer - sound - 4'000'000);
}

TEST_F(PcmSinkTest, ACutAfterTheLastToneLeavesItsSilenceToPlayOut) {
  Play(200, 33, 0);
  clock.monotonic += 100'000'000;  // the tone is over
  sink->Cut();
  EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "drop"), 0);
  RunOut();
  EXPECT_EQ(record.calls.back(), "drop");
}

TEST_F(PcmSinkTest, ACutDropsTheRunAndTheNextToneLeadsAgain) {
  Play(200, 33, 0);
  sink->Cut();
  EXPECT_FALSE(sink->Slack());
  EXPECT_EQ(record.calls.back(), "drop");
  record = StreamRecord();
  Play(300, 33, 33);  // even a tone that went on with the cut run
  std::vector<Stretch> parts = Stretches(record.frames);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].frames, kLead);
  EXPECT_EQ(parts[1].frames, 2719u);
}

// A stalled stream is stopped and started again; its run then counts only
// what the stream holds since, so the run ends when that sound does.
TEST_F(PcmSinkTest, AStallRestartsTheStreamAndTheRunCountsWhatItHolds) {
  record.stallAt = kLead + 1000;  // in the middle of the tone
  clock.monotonic = 5'000'000'000;
  Play(60, 66, 0);
  ASSERT_TRUE(sink->Audible());
  EXPECT_EQ(record.dropped.size(), kLead + 1000);
  EXPECT_EQ(record.frames.size(), 5437u - 1000u);  // the rest of the tone
  std::int64_t sound = (5437 - 1000) * 1'000'000'000LL / 48000;
  EXPECT_EQ(sink->Slack()->count(), sound - 4'000'000);
}

TEST_F(PcmSinkTest, AStreamThatStallsAgainAfterTheRestartHasFailed) {
  record.stallAt = kLead + 1000;
  record.stallAgain = true;
  Play(60, 66, 0);
  EXPECT_FALSE(sink->Audible());
  EXPECT_FALSE(sink->Slack());
  EXPECT_EQ(std::count(record.calls.begin(), record.calls.end(), "drop"), 1);
}

// A server that stopped answering while a tone was handed over (a call held
// for long), or a stall restarted once the tone's time has passed by more
// than its length: what the stream holds is dropped, the rest of the tone is
// not written, and the next run starts afresh with its lead.
TEST_F(PcmSinkTest, SoundHeldWhileTheDeviceWasAwayIsDroppedWithItsTone) {
  struct {
    const char* what;
    std::int64_t awayAt, stallAt, stallNanos;
  } kCases[] = {
      {"a call held by the server", kLead + 1000, -1, 0},
      {"a stall past the tone's time", -1, kLead + 1000, 2'000'000'000},
  };
  for (const auto& c : kCases) {
    record = StreamRecord();
    record.awayAt = c.awayAt;
    record.stallAt = c.stallAt;
    record.clock = &clock;
    record.stallNanos = c.stallNanos;
    sink =
        MakePcmSink(std::make_unique<FakePcm>(record), kFormat, kTiming, clock);
    Play(60, 66, 0);
    EXPECT_TRUE(sink->Audible()) << c.what;
    EXPECT_GE(sink->Returns(), 1u) << c.what;
    EXPECT_TRUE(record.frames.empty()) << c.what << ": the tone written on";
    EXPECT_EQ(record.calls.back(), "drop") << c.what;
    EXPECT_FALSE(sink->Slack()) << c.what;
    record.frames.clear();
    record.stallAt = -1;
    Play(200, 33, 0);
    std::vector<Stretch> parts = Stretches(record.frames);
    ASSERT_EQ(parts.size(), 2u) << c.what;
    EXPECT_EQ(parts[0].frames, kLead) << c.what;
    EXPECT_EQ(parts[1].frames, 2718u) << c.what;
  }
}

TEST_F(PcmSinkTest, AFailedDeviceStaysSilent) {
  Play(200, 33, 0);
  ASSERT_TRUE(sink->Audible());
  record.failWrites = true;
  Play(300, 33, 33);
  EXPECT_FALSE(sink->Audible());
  EXPECT_FALSE(sink->Slack());
  record = StreamRecord();
  Play(60, 66, 0);
  sink->Finish(cut);
  sink->Cut();
  EXPECT_TRUE(record.calls.empty());
}

// A stream that failed opens again at a tone, at most once a second, and the
// tone that finds it back is heard.
TEST_F(PcmSinkTest, AFailedDeviceOpensAgainAtATone) {
  StreamRecord second;
  int opens = 0;
  sink = MakePcmSink(std::make_unique<FakePcm>(record), kFormat, kTiming, clock,
                     [&](PcmFormat* format) -> std::unique_ptr<Pcm> {
                       ++opens;
                       *format = kFormat;
                       return std::make_unique<FakePcm>(second);
                     });
  std::int64_t opened = clock.monotonic;
  record.failWrites = true;
  Play(200, 33, 0);
  EXPECT_FALSE(sink->Audible());
  clock.monotonic = opened + 999'000'000;
  Play(300, 33, 33);
  EXPECT_EQ(opens, 0);
  clock.monotonic = opened + 1'000'000'000;
  Play(60, 66, 0);
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(sink->Audible());
  std::vector<Stretch> parts = Stretches(second.frames);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].frames, kLead);
  EXPECT_EQ(parts[1].frames, 5437u);
  // It fails at once again: the next open waits for its second.
  second.failWrites = true;
  clock.monotonic += 500'000'000;
  Play(200, 33, 0);
  EXPECT_EQ(opens, 1);
  EXPECT_FALSE(sink->Audible());
}

// With the program's own timing, on a stream a server takes a whole cycle at
// a time at the start of the cycle (PipeWire's quantum for the block), from
// the moment the run's first frame is written: every cycle finds all its
// frames written, whether the run's tone ends it or a tone joins it, with
// the player woken a little late each time. A hole of one cycle at the end
// of the first tone of a session was heard where the sink went on only once
// less than a cycle was left.
TEST(PcmSinkTiming, NoServerCycleFindsTheStreamShort) {
  constexpr PcmFormat kDevice{.rate = 48000, .channels = 1};
  constexpr std::int64_t kLate = 2'000'000;  // the player, woken late
  // A tone one timer period before the one before it ends, as the program
  // asks for the next tone of a run.
  constexpr std::int64_t kJoinAt =
      32 * kTimerDivisor * 1'000'000'000 / kTimerHertz;
  struct {
    const char* run;
    std::vector<SinkTone> tones;
    std::vector<std::int64_t> at;  // when each is handed over, from the start
  } cases[] = {
      {"a wrong answer", {{.frequency = 60, .periods = 66}}, {0}},
      {"a right answer",
       {{.frequency = 200, .periods = 33},
        {.frequency = 300, .periods = 33, .firstPeriod = 33}},
       {0, kJoinAt}},
  };
  for (const auto& c : cases) {
    StreamRecord record;
    testing_fakes::FakeClock clock;
    std::atomic<bool> cut{false};
    std::unique_ptr<ToneSink> sink = MakePcmSink(
        std::make_unique<FakePcm>(record), kDevice, PcmTiming(), clock);
    std::int64_t start = clock.monotonic;
    std::int64_t cycles = 0;
    int shortCycles = 0;
    // The cycles that start before `until`, against what is written by then.
    auto serve = [&](std::int64_t until) {
      for (;; ++cycles) {
        std::int64_t at =
            start + cycles * kStreamCycle * 1'000'000'000 / kDevice.rate;
        if (at >= until) break;
        if (static_cast<std::int64_t>(record.frames.size()) <
            (cycles + 1) * kStreamCycle) {
          ++shortCycles;
        }
      }
      clock.monotonic = until;
    };
    std::size_t next = 0;
    for (int i = 0; i < 1000; ++i) {
      std::optional<std::chrono::nanoseconds> slack = sink->Slack();
      if (next < c.tones.size() &&
          (!slack || start + c.at[next] <= clock.monotonic + slack->count())) {
        serve(start + c.at[next]);
        SinkTone tone = c.tones[next++];
        tone.startNanos = start + PeriodsToNanos(tone.firstPeriod);
        sink->Play(tone, cut);
      } else if (slack) {
        serve(clock.monotonic + slack->count() + kLate);
        sink->Finish(cut);
      } else {
        break;
      }
    }
    EXPECT_FALSE(sink->Slack()) << c.run << ": the run never ended";
    EXPECT_EQ(shortCycles, 0) << c.run << ": of " << cycles << " cycles";
  }
}

}  // namespace
}  // namespace sound
