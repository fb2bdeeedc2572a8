// Tones. Until the player exists, tones are accepted and not heard.
#include "console/speaker.h"

#include "console/console.h"

namespace console {

void PlayTone(std::int16_t, float, Place) {}

void StopAllTones() {}

void RingBeep() {}

float ReadClock() { return ClockSeconds(Current().clock->LocalTime()); }

}  // namespace console
