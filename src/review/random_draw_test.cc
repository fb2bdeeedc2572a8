// The random draws: the reseed from the clock, the generator and the scaling.
#include "review/random_draw.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/clock.h"
#include "testing/fake_console.h"

namespace review {
namespace {

// Puts the generator back to its start value for one test.
class RandomDrawTest : public ::testing::Test {
 protected:
  // randomState is a global that outlives each test, so it is set before and put back after;
  // otherwise the expected draws would depend on the order of the tests.
  RandomDrawTest() { randomState = kRandomStart; }
  ~RandomDrawTest() override { randomState = kRandomStart; }
  testing_fakes::FakeConsole fake;
};

TEST(SeedWord, FromTheClockReading) {
  struct {
    const char* in;
    console::TimeOfDay time;
    // The bits of the reading as a double, checked apart from the seed so that a wrong clock
    // conversion is not taken for a wrong fold. At noon the upper half is 0x40E51800, and 0x1800 ^
    // 0x40E5 = 0x58E5.
    std::uint64_t widened;
    std::uint16_t want;
  } kCases[] = {
      {"00:00:00.00", {0, 0, 0, 0}, 0x0000000000000000, 0x0000},
      {"12:00:00.00", {12, 0, 0, 0}, 0x40E5180000000000, 0x58E5},
      {"09:30:15.55", {9, 30, 15, 55}, 0x40E0B4F1A0000000, 0xF411},
      {"23:59:59.99", {23, 59, 59, 99}, 0x40F517FFE0000000, 0x570A},
  };
  for (const auto& c : kCases) {
    float reading = console::ClockSeconds(c.time);
    double widened = reading;
    std::uint64_t bits;
    std::memcpy(&bits, &widened, sizeof bits);
    EXPECT_EQ(bits, c.widened) << c.in;
    EXPECT_EQ(SeedWord(reading), c.want) << c.in;
  }
}

// A float has 23 fraction bits, but the upper half of a double keeps only 20, so the lowest three
// never reach the seed.
TEST(SeedWord, IgnoresTheThreeLowestFractionBits) {
  // From 18:12:16 on a float step is 1/128 s; readings in one aligned 1/16 s
  // share their seed, the next span does not.
  EXPECT_EQ(SeedWord(65536.0f), SeedWord(65536.0f + 7.0f / 128));
  EXPECT_NE(SeedWord(65536.0f), SeedWord(65536.0f + 8.0f / 128));
}

TEST(ScaleDraw, StatesToRange) {
  // Below 0x400000, four times the state stays under 2^24 and adds 0. In the last row n is -25535;
  // half of it, -12767.5, floors to -12768, and -20000 - 12768 = -32768.
  struct {
    std::uint32_t in;
    std::int16_t lo, hi, want;
  } kCases[] = {
      {0x000000, 1, 4, 1},
      {0x3FFFFF, 1, 4, 1},
      {0x400000, 1, 4, 2},
      {0xFFFFFF, 1, 4, 4},
      {0x000000, 1, 32767, 1},
      {0xFFFFFF, 1, 32767, 32767},
      {0xFFFFFF, 1, 1, 1},
      {0xFFFFFF, 5, 4, 5},  // n = 0
      {0xFFFFFF, -3, 3, 3},
      {0x000000, -3, 3, -3},
      {0x800000, -32768, 32767, -32768},  // n wraps to 0
      {0x800000, -20000, 20000, -32768},  // n wraps to -25535
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ScaleDraw(c.in, c.lo, c.hi), c.want)
        << std::hex << c.in << std::dec << " in " << c.lo << ".." << c.hi;
  }
}

// The first draw steps 0xF41100, seed word 0xF411 over low byte 0, to 0x6B6BC3. Four times that,
// shifted right by 24, is 1, so the draw is 1 + 1 = 2.
TEST_F(RandomDrawTest, SixDrawsAtOneReading) {
  fake.clock.time = {9, 30, 15, 55};
  struct {
    std::uint32_t state;
    std::int16_t want;
  } kDraws[] = {{0x6B6BC3, 2}, {0x56357A, 2}, {0x1DD255, 1},
                {0x82FEC4, 3}, {0x537977, 2}, {0x26065E, 1}};
  int draw = 0;
  for (const auto& c : kDraws) {
    ++draw;
    EXPECT_EQ(RandomBetween(1, 4), c.want) << "draw " << draw;
    EXPECT_EQ(randomState, c.state) << "draw " << draw;
  }
}

// Seed and low byte are both 0, so the step leaves just the increment.
TEST_F(RandomDrawTest, FirstDrawAtMidnight) {
  fake.clock.time = {0, 0, 0, 0};
  EXPECT_EQ(RandomBetween(1, 4), 4);
  EXPECT_EQ(randomState, 0xC39EC3u);
}

TEST_F(RandomDrawTest, OneValueRangeStillStepsTheState) {
  fake.clock.time = {12, 0, 0, 0};
  EXPECT_EQ(RandomBetween(1, 1), 1);
  EXPECT_EQ(randomState, (0x58E500u * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
}

// Carries in the product only move upwards, so the clock bits above never reach the low byte.
TEST_F(RandomDrawTest, LowByteFollowsItsOwnCycleWhateverTheClock) {
  const console::TimeOfDay kTimes[] = {
      {0, 0, 0, 0},  {12, 0, 0, 0},   {9, 30, 15, 55}, {23, 59, 59, 99},
      {4, 33, 4, 0}, {18, 12, 16, 1}, {1, 2, 3, 4}};
  const std::uint32_t kLowBytes[] = {195, 122, 85, 196, 119, 94, 169};
  for (int i = 0; i < 7; ++i) {
    fake.clock.time = kTimes[i];
    RandomBetween(1, 1000);
    EXPECT_EQ(randomState & 0xFF, kLowBytes[i]) << "draw " << i + 1;
  }
}

// The low byte runs through all 256 values before it repeats, so draw 257 starts from the same
// state as draw 1.
TEST_F(RandomDrawTest, OneReadingRepeatsAfter256Draws) {
  fake.clock.time = {9, 30, 15, 55};
  std::vector<std::int16_t> results;
  for (int i = 0; i < 257; ++i) results.push_back(RandomBetween(1, 1000));
  EXPECT_EQ(results[256], results[0]);
  EXPECT_NE(results[1], results[0]);  // the low byte does change the draws
}

}  // namespace
}  // namespace review
