// The player against a sound system that blocks, fails or comes back: the
// end's bounded wait, the opens tried again, the tones held too long, and the
// device closed in quiet.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "sound/speaker.h"
#include "testing/fake_console.h"

namespace sound {
namespace {

using testing_fakes::FakeConsole;

// Generous, for a loaded machine: only a broken player waits this long.
constexpr std::chrono::seconds kLimit{30};

// A sound system on a gate: while the gate is shut, every call of the
// device (its open included) waits, as on a server stopped in its tracks.
struct SoundSystem {
  std::mutex mutex;
  std::condition_variable changed;
  bool shut = false;
  bool present = true;  // whether an open finds a device
  int opens = 0;
  int waiting = 0;  // calls held at the gate
  int alive = 0;    // devices not yet closed
  std::vector<SinkTone> tones;

  // Runs into the gate and waits there while it is shut.
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [this] { return !shut; });
    --waiting;
  }
  void Shut(bool to) {
    std::lock_guard<std::mutex> lock(mutex);
    shut = to;
    changed.notify_all();
  }
  template <typename Done>
  bool WaitUntil(Done done) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kLimit, [&] { return done(*this); });
  }
  int Opens() {
    std::lock_guard<std::mutex> lock(mutex);
    return opens;
  }
  std::vector<SinkTone> Tones() {
    std::lock_guard<std::mutex> lock(mutex);
    return tones;
  }
};
SoundSystem* system = nullptr;

class GateSink : public ToneSink {
 public:
  GateSink() {
    std::lock_guard<std::mutex> lock(system->mutex);
    ++system->alive;
  }
  ~GateSink() override {
    system->Pass();
    std::lock_guard<std::mutex> lock(system->mutex);
    --system->alive;
    system->changed.notify_all();
  }
  // Not while the gate is shut: a device that failed, heard again once the
  // gate opens.
  bool Audible() override {
    std::lock_guard<std::mutex> lock(system->mutex);
    return !system->shut;
  }
  void Play(const SinkTone& tone, const std::atomic<bool>&) override {
    system->Pass();
    std::lock_guard<std::mutex> lock(system->mutex);
    system->tones.push_back(tone);
    system->changed.notify_all();
  }
  void Cut() override { system->Pass(); }
};

std::unique_ptr<ToneSink> OpenGate(console::Clock&) {
  system->Pass();
  bool present;
  {
    std::lock_guard<std::mutex> lock(system->mutex);
    ++system->opens;
    present = system->present;
    system->changed.notify_all();
  }
  if (!present) return nullptr;
  return std::make_unique<GateSink>();
}

// A speaker on the gate, in a console on the fake clock. The sound system
// outlives every player thread: the fixture waits for them all to end.
class PlayerTest : public ::testing::Test {
 public:
  PlayerTest() { system = &sounds; }
  ~PlayerTest() override {
    sounds.Shut(false);
    // A player left behind ends once its call returns; it closes its
    // device as it does.
    speaker.reset();
    EXPECT_TRUE(sounds.WaitUntil([](SoundSystem& s) { return s.alive == 0; }))
        << "a device was never closed";
    fake.console.speaker = nullptr;
    system = nullptr;
  }
  void Start(PlayerRules rules = {}) {
    speaker = std::make_unique<Speaker>(fake.clock, OpenGate, rules);
    fake.console.speaker = speaker.get();
  }
  bool Settle() { return speaker->Settle(kLimit); }
  void RightAnswer() {
    console::PlayTone(200, 1);
    console::PlayTone(300, 1);
  }

  SoundSystem sounds;
  FakeConsole fake;
  std::unique_ptr<Speaker> speaker;
};

// However the sound system holds the player, the end waits for it only
// for its bound, and the player ends later, once the call returns.
TEST_F(PlayerTest, TheEndDoesNotWaitForACallThatNeverReturns) {
  struct {
    const char* in;
    bool opening;  // held in the open: the server hung before sound was on
    void (*hold)(PlayerTest&);
  } kCases[] = {
      {"the open", true,
       [](PlayerTest& t) {
         t.sounds.Shut(true);
         t.speaker->Open();
       }},
      {"a tone", false,
       [](PlayerTest& t) {
         t.speaker->Open();
         ASSERT_TRUE(t.Settle());
         t.sounds.Shut(true);
         t.RightAnswer();
       }},
      {"the cut", false,
       [](PlayerTest& t) {
         t.RightAnswer();
         ASSERT_TRUE(t.Settle());
         t.sounds.Shut(true);
         console::StopAllTones();
       }},
  };
  for (const auto& c : kCases) {
    Start();
    c.hold(*this);
    ASSERT_TRUE(sounds.WaitUntil([](SoundSystem& s) { return s.waiting > 0; }))
        << c.in;
    // The beep's question does not wait for an open that never ends.
    if (c.opening) {
      EXPECT_FALSE(speaker->Audible()) << c.in;
    }
    EXPECT_FALSE(speaker->Stop(kEndWait)) << c.in;
    speaker.reset();  // and its end does not wait either
    sounds.Shut(false);
    EXPECT_TRUE(sounds.WaitUntil([](SoundSystem& s) { return s.alive == 0; }))
        << c.in;
  }
}

TEST_F(PlayerTest, AnEndWithNothingHeldEndsThePlayer) {
  Start();
  RightAnswer();
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(speaker->Stop(kLimit));
  EXPECT_EQ(sounds.alive, 0);  // the device closed on the player's thread
}

// A device that did not open is tried at a later tone, at most once a
// second; a new pass with sound on tries at once.
TEST_F(PlayerTest, ADeviceThatDidNotOpenIsTriedAgain) {
  struct Step {
    std::int64_t after;  // nanoseconds on the clock
    bool present;
    void (*use)(Speaker&);
    int opens;  // so far
  };
  auto tone = [](Speaker& s) { s.Queue(200, 33); };
  auto pass = [](Speaker& s) { s.Open(); };
  const Step kSteps[] = {
      {.after = 0, .present = false, .use = tone, .opens = 1},
      {.after = 500'000'000, .present = false, .use = tone, .opens = 1},
      {.after = 499'000'000, .present = false, .use = tone, .opens = 1},
      {.after = 1'000'000, .present = false, .use = tone, .opens = 2},
      {.after = 0, .present = false, .use = pass, .opens = 3},
      {.after = 0, .present = false, .use = tone, .opens = 3},
      {.after = 0, .present = true, .use = pass, .opens = 4},
      {.after = 0, .present = true, .use = pass, .opens = 4},
      // A run of its own: the tones before found no device.
      {.after = 1'000'000'000, .present = true, .use = tone, .opens = 4},
  };
  Start();
  int step = 0;
  for (const Step& s : kSteps) {
    fake.clock.monotonic += s.after;
    {
      std::lock_guard<std::mutex> lock(sounds.mutex);
      sounds.present = s.present;
    }
    s.use(*speaker);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(sounds.Opens(), s.opens) << "step " << step;
    ++step;
  }
  EXPECT_TRUE(speaker->Audible());
  EXPECT_EQ(sounds.Tones().size(), 1u);  // only the last tone found a device
}

// Tones that waited while the device was held up are dropped when their
// time has passed by more than their length, and so is the rest of their
// run; the next answer sounds whole.
TEST_F(PlayerTest, TonesHeldTooLongAreDroppedWithTheirRun) {
  struct {
    const char* in;
    std::int64_t held;  // after the right answer's tones were asked for
    std::vector<int> heard;
  } kCases[] = {
      // The second request waits until the first tone has one period left.
      {"both in time", 0, {60, 200, 300, 200, 300}},
      {"the first tone late", PeriodsToNanos(2), {60, 200, 300}},
      {"both late", 2'000'000'000, {60, 200, 300}},
  };
  for (const auto& c : kCases) {
    sounds.tones.clear();
    Start();
    console::PlayTone(60, 2);
    ASSERT_TRUE(Settle()) << c.in;
    sounds.Shut(true);
    fake.clock.monotonic += 1'000'000'000;
    console::PlayTone(60, 2);  // held at the gate
    ASSERT_TRUE(sounds.WaitUntil([](SoundSystem& s) { return s.waiting > 0; }));
    fake.clock.monotonic += 1'000'000'000;
    RightAnswer();
    fake.clock.monotonic += c.held;
    sounds.Shut(false);
    ASSERT_TRUE(Settle()) << c.in;
    fake.clock.monotonic += 1'000'000'000;
    RightAnswer();  // after the device came back
    ASSERT_TRUE(Settle()) << c.in;
    std::vector<int> heard;
    for (const SinkTone& t : sounds.Tones()) heard.push_back(t.frequency);
    // The 60 Hz tones were both in time when the player took them.
    std::vector<int> want = {60};
    want.insert(want.end(), c.heard.begin(), c.heard.end());
    EXPECT_EQ(heard, want) << c.in;
    std::vector<SinkTone> tones = sounds.Tones();
    EXPECT_EQ(tones.back().firstPeriod, 33) << c.in;
    EXPECT_EQ(tones[tones.size() - 2].firstPeriod, 0) << c.in;
    speaker.reset();
  }
}

// After the quiet the device is closed, and the next tone opens it again
// at once; while it is closed the tones still count as heard.
TEST_F(PlayerTest, TheDeviceClosesInQuietAndOpensAtTheNextTone) {
  Start({.quietClose = std::chrono::milliseconds(1)});
  RightAnswer();
  ASSERT_TRUE(sounds.WaitUntil([](SoundSystem& s) {
    return s.opens == 1 && s.tones.size() == 2 && s.alive == 0;
  }));
  EXPECT_TRUE(speaker->Audible());
  EXPECT_EQ(sounds.Opens(), 1);
  console::PlayTone(60, 2);  // on the same clock's second
  ASSERT_TRUE(sounds.WaitUntil(
      [](SoundSystem& s) { return s.opens == 2 && s.tones.size() == 3; }));
}

TEST_F(PlayerTest, TheDeviceStaysOpenWhileTonesComeWithinTheQuiet) {
  Start({.quietClose = std::chrono::hours(1)});
  RightAnswer();
  ASSERT_TRUE(Settle());
  console::PlayTone(60, 2);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(sounds.Opens(), 1);
  EXPECT_EQ(sounds.alive, 1);
}

}  // namespace
}  // namespace sound
