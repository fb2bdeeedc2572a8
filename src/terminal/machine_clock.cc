// The machine's clocks: local time from the realtime clock, waits on the
// monotonic one.
#include "terminal/machine_clock.h"

#include <cerrno>
#include <ctime>

#include <time.h>

namespace terminal {
namespace {

class MachineClock : public console::Clock {
 public:
  console::TimeOfDay LocalTime() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return console::TimeOfDay{
        .hours = local.tm_hour,
        .minutes = local.tm_min,
        .seconds = local.tm_sec,
        .hundredths = static_cast<int>(now.tv_nsec / 10'000'000)};
  }

  console::WallTime Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return console::WallTime{
        .epochSeconds = static_cast<std::int64_t>(now.tv_sec),
        .utcOffsetSeconds = static_cast<int>(local.tm_gmtoff)};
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

console::Clock& SystemClock() {
  static MachineClock clock;
  return clock;
}

}  // namespace terminal
