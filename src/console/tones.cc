// The rules of PlayTone, checked before the speaker hears of a tone.
#include "console/tones.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"

namespace console {
namespace {

constexpr int kMaxPeriods = 65535;

// The caller's duration in clock ticks as timer periods, or 0 for a duration
// too short to sound. Fails for a negative or huge duration.
int DurationToPeriods(float duration, const std::source_location& where) {
  if (std::isnan(duration) || duration < 0) {
    FatalError(kIllegalFunctionCall, where);
  }
  if (std::nearbyint(duration) > kMaxPeriods) {
    FatalError(kIllegalFunctionCall, where);
  }
  // 22 * duration is exact in double; nearbyint rounds ties to even.
  double n = std::min(std::nearbyint(22.0 * duration), double{kMaxPeriods});
  int periods = static_cast<int>(n + std::floor(n / 2));
  return std::min(periods, kMaxPeriods);
}

}  // namespace

void PlayTone(std::int16_t frequency, float duration,
              std::source_location where) {
  ToneOutput* speaker = Current().speaker;
  if (duration == 0) {
    StopAllTones();
    return;
  }
  int periods = DurationToPeriods(duration, where);
  if (periods == 0) return;
  if (speaker) speaker->WaitForRoom();
  if (frequency < 0 || (frequency >= 1 && frequency <= 36)) {
    FatalError(kIllegalFunctionCall, where);
  }
  if (speaker) speaker->Queue(frequency, periods);
}

void StopAllTones() {
  if (ToneOutput* speaker = Current().speaker) speaker->StopAll();
}

void PrepareSound() {
  if (ToneOutput* speaker = Current().speaker) speaker->Open();
}

void RingBeep() {
  Console& c = Current();
  if (c.speaker && c.speaker->Audible()) {
    c.speaker->QueueBeep();
  } else {
    c.backend->Bell();
  }
}

}  // namespace console
