// The clock reading: seconds since midnight, rounded once to a float.
#include "console/clock.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(ClockSeconds, KnownReadings) {
  struct {
    TimeOfDay in;
    float want;
  } kCases[] = {
      {{0, 0, 0, 0}, 0.0f},
      {{0, 0, 0, 1}, 0.01f},
      {{12, 0, 0, 0}, 43200.0f},
      {{9, 30, 15, 55}, 34215.55078125f},
      {{23, 59, 59, 99}, 86399.9921875f},
      {{18, 12, 16, 0}, 65536.0f},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ClockSeconds(c.in), c.want)
        << c.in.hours << ":" << c.in.minutes << ":" << c.in.seconds << "."
        << c.in.hundredths;
  }
}

// Every hundredth of a day against the definition: no float lies nearer to
// N / 100, and of two equally near ones the even one wins. 100 * f is exact
// in double, so the distances below are exact.
TEST(ClockSeconds, EveryHundredthOfTheDayRoundsOnceToNearestEven) {
  for (std::int64_t n = 0; n < 8'640'000; ++n) {
    TimeOfDay time{.hours = static_cast<int>(n / 360'000),
                   .minutes = static_cast<int>(n / 6'000 % 60),
                   .seconds = static_cast<int>(n / 100 % 60),
                   .hundredths = static_cast<int>(n % 100)};
    float f = ClockSeconds(time);
    double exact = static_cast<double>(n);
    double here = std::fabs(100.0 * f - exact);
    double above = std::fabs(100.0 * std::nextafter(f, INFINITY) - exact);
    double below = std::fabs(100.0 * std::nextafter(f, -INFINITY) - exact);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bool even = bits % 2 == 0;
    bool nearest = (here < above || (here == above && even)) &&
                   (here < below || (here == below && even));
    if (!nearest) {
      ADD_FAILURE() << "N = " << n << " gave " << f;
      return;
    }
  }
}

}  // namespace
}  // namespace console
