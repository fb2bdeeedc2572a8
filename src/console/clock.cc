// The machine's clocks: local time from the realtime clock, waits on the
// monotonic one.
#include "console/clock.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <ctime>

#include <time.h>

namespace console {
namespace {

class MachineClock : public Clock {
 public:
  TimeOfDay LocalTime() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{.hours = local.tm_hour,
                     .minutes = local.tm_min,
                     .seconds = local.tm_sec,
                     .hundredths = static_cast<int>(now.tv_nsec / 10'000'000)};
  }

  std::int64_t MonotonicNanos() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }

  void SleepUntil(std::int64_t deadline) override {
    timespec when{.tv_sec = static_cast<time_t>(deadline / 1'000'000'000),
                  .tv_nsec = static_cast<long>(deadline % 1'000'000'000)};
    // Only a signal cuts the sleep short; any other error would repeat.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) ==
           EINTR) {
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static MachineClock clock;
  return clock;
}

float ClockSeconds(const TimeOfDay& time) {
  std::int64_t n =
      ((time.hours * 60LL + time.minutes) * 60LL + time.seconds) * 100LL +
      time.hundredths;
  assert(n >= 0 && n < (100LL << 24));
  if (n <= 0) return 0.0f;
  // Scale n / 100 by 2^shift so that its whole part has exactly 24 bits, the
  // width of a float's significand; the remainder then decides the one
  // rounding, to nearest with ties to even.
  int shift = 0;
  while ((n << shift) < (100LL << 23)) ++shift;
  std::int64_t scaled = n << shift;
  std::int64_t significand = scaled / 100;
  std::int64_t twiceRest = 2 * (scaled % 100);
  if (twiceRest > 100 || (twiceRest == 100 && significand % 2 == 1)) {
    ++significand;  // may reach 2^24, which a float still holds exactly
  }
  return std::ldexp(static_cast<float>(significand), -shift);
}

}  // namespace console
