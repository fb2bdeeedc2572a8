// The time of day and the monotonic clock that every wait uses.
#pragma once

#include <cstdint>

namespace console {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// A moment on the realtime clock and the local offset from UTC there.
struct WallTime {
  std::int64_t epochSeconds = 0;
  int utcOffsetSeconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local time of day, from the realtime clock.
  virtual TimeOfDay LocalTime() = 0;
  // The date and time with its offset, for the history's rows.
  virtual WallTime Now() = 0;
  // Nanoseconds on a clock that never jumps.
  virtual std::int64_t MonotonicNanos() = 0;
  // Returns once MonotonicNanos() has reached `deadline`.
  virtual void SleepUntil(std::int64_t deadline) = 0;
};

// Seconds since midnight, rounded once to single precision.
float ClockSeconds(const TimeOfDay& time);

// Seconds since midnight, local time, on the installed console's clock.
float ReadClock();

}  // namespace console
