// The machine's clocks: local time from the realtime clock, waits on the
// monotonic one.
#include "console/clock.h"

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
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static MachineClock clock;
  return clock;
}

float ClockSeconds(const TimeOfDay& time) {
  long n = ((time.hours * 60L + time.minutes) * 60L + time.seconds) * 100L + time.hundredths;
  // n / 100 in double is within half an ulp of double, far finer than float's,
  // so converting it to float rounds once as the exact quotient would.
  return static_cast<float>(static_cast<double>(n) / 100.0);
}

}  // namespace console
