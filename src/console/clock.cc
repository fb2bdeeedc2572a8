// Seconds since midnight from the console's clock.
#include "console/clock.h"

#include <cassert>

#include "console/console.h"

namespace console {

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
