// Tones: the rules of PlayTone and the seam to whatever plays them. The
// console checks every request; the sound room schedules and plays them.
#pragma once

#include <cstdint>
#include <source_location>

namespace console {

// What the console asks of the speaker. Timing comes from the speaker's own
// schedule on the monotonic clock, so the program keeps the same pace with
// sound, in silence and in tests.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // Waits while two or more tones wait to start, or while the sounding tone
  // has two or more periods left.
  virtual void WaitForRoom() = 0;
  // Queues `periods` (1..65535) of `frequency` Hz, 0 being a pause, to start
  // when the queued tones end, or now when none is sounding.
  virtual void Queue(int frequency, int periods) = 0;
  // Queues a short beep, unless one already waits to start. Never waits.
  virtual void QueueBeep() = 0;
  // Cuts off the sounding tone and drops the queued ones, at once.
  virtual void StopAll() = 0;
  // Starts opening the device in the background, if that has not begun.
  virtual void Open() = 0;
  // False when the tones are not heard (then a beep is the terminal's bell).
  // Waits for the device to open.
  virtual bool Audible() = 0;
};

// The operations of the installed console's speaker.

// Queues a tone of `frequency` Hz for `duration` clock ticks (1/18.2 s).
void PlayTone(std::int16_t frequency, float duration,
              std::source_location where = std::source_location::current());
// Cuts off the sounding tone and drops the queued ones.
void StopAllTones();
// Tones will be wanted: opens the sound device in the background, so that
// the first one is not late. Never waits.
void PrepareSound();
// One short beep behind the queued tones (byte 7 in printed text); the
// terminal's bell where no tone can be heard.
void RingBeep();

}  // namespace console
