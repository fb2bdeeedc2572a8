// The machine's clocks: local time from the realtime clock, waits on the
// monotonic one.
#include "console/clock.h"

#include <cassert>
#include <cerrno>
#include <ctime>

#include <time.h>

#include "console/console.h"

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
  std::int32_t hundredths =
      ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 +
      time.hundredths;
  assert(hundredths >= 0 && hundredths < (1 << 24));
  // Below 2^24 the count is exact as a float, and so is 100: the division is
  // the one rounding, to nearest with ties to even.
  return static_cast<float>(hundredths) / 100.0f;
}

float ReadClock() { return ClockSeconds(Current().clock->LocalTime()); }

}  // namespace console
