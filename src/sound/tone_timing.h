// Every constant of the tones' timing in one place, with the relations
// between them checked by the compiler: the timer behind tone lengths, the
// player's schedule, the sample sink's runs and the device's stream.
#pragma once

#include <chrono>
#include <cstdint>

namespace sound {

// The timer behind every tone length: 1,193,182 / 2048 periods a second.
inline constexpr std::int64_t kTimerHertz = 1'193'182;
inline constexpr std::int64_t kTimerDivisor = 2048;

// The beep of byte 7: about 0.11 s of 800 Hz.
inline constexpr int kBeepHertz = 800;
inline constexpr int kBeepPeriods = 64;

// A tone asked for this late (the program was held up by a loaded machine)
// still joins the run that was sounding.
inline constexpr std::int64_t kJoinGraceMicros = 4'000;

// The device's stream: its rate, blocks small enough for a sound server to
// keep its own latency low, and a buffer that holds more than the longest
// cycle a server may run the first time it takes from the stream after a
// silence (PipeWire's quantum for a recorder at its default latency: 2048
// samples at 48 kHz), so that cycle never finds it short.
inline constexpr unsigned kWantedRate = 48000;
inline constexpr unsigned kBufferMicros = 100'000;
inline constexpr unsigned kPeriodMicros = 10'000;
inline constexpr std::int64_t kLongestServerCycle = 2048;  // samples

// Once a stream plays, a server takes a whole cycle of it at the start of
// the cycle, ahead of the clock: PipeWire runs a stream at the largest power
// of two samples within its block (the pulse server asks for a block at a
// time), 512 samples for 20 ms at 48 kHz, so the sound written must always
// reach more than that far beyond now, or the cycle finds it short and
// plays a hole.
inline constexpr std::int64_t kStreamCycle = 256;  // samples

// Silence before the first tone of a run: the stream then runs this far
// behind the player's schedule, so the next tone of a run, which the program
// asks for just before the one sounding ends, is written before the stream
// needs it.
inline constexpr std::int64_t kLeadMicros = 14'000;
// The sink is asked to go on (with silence, or by ending the run) when the
// sound written runs out within this time and no tone has come to continue
// it: more than the stream's cycle, with room for the sound's way to the
// server and a player woken late.
inline constexpr std::int64_t kMarginMicros = 10'000;
// The silence kept going after a run reaches this far beyond now, topped up
// each time it falls to the lead's step short of it. A run that starts in
// it is heard that much behind its schedule, so no further than it must:
// PulseAudio takes a stream that holds less than its sink's block to have
// run dry, and then waits for a stream's start level of sound again (a
// right answer after a wrong one was heard 40 to 55 ms late with the
// silence kept only a lead ahead, and now and then with 13 to 17 ms).
inline constexpr std::int64_t kSilenceAheadMicros = 18'000;
// After a run's last tone the stream is kept going with silence this long,
// so that a run that follows soon goes on in the same stream, never waiting
// for the last one to drain; then it is stopped (only silence is dropped)
// and the program does no work until the next tone.
inline constexpr std::int64_t kIdleMicros = 300'000;
// A device that failed, or never opened, is opened again at the next tone,
// at most this often.
inline constexpr std::chrono::milliseconds kReopenInterval{1000};
// After this long without sound the device is closed (a sound server's
// client library wakes while it is open), and opened again at the next tone.
inline constexpr std::chrono::seconds kQuietClose{5};
// How long the program's end waits for the player; a player held longer by a
// sound server that does not answer is left behind.
inline constexpr std::chrono::milliseconds kEndWait{100};
// How long the question whether tones are heard waits for the device to
// open; a device still opening then counts as not heard.
inline constexpr std::chrono::milliseconds kOpenWait{250};

// How long one wait for room in the stream lasts, and how long a stream may
// take or play nothing before it counts as stalled: PipeWire's ALSA plugin
// (0.3.65) on a busy machine now and then stops taking sound from a stream
// that still runs, and only stopping the stream and starting it again brings
// it back. The pulse plugin, beside a stream of another client's, at times
// takes nothing for over a second while it plays on.
inline constexpr std::chrono::milliseconds kWaitForRoom{20};
// One call of the device that takes this long (not a wait for room) was held
// by a server that stopped answering: the device was away.
inline constexpr std::chrono::milliseconds kAwayLimit{500};
inline constexpr std::chrono::milliseconds kStallLimit{2000};

// A tone that joins late still finds the stream ahead of it by more than the
// margin, so the stream never runs dry before a late tone continues it.
static_assert(kJoinGraceMicros + kMarginMicros <= kLeadMicros);
// The margin outlasts the stream's cycle by a few milliseconds, and that
// cycle is the one a server runs for a stream of this block.
static_assert(kMarginMicros * kWantedRate / 1'000'000 >= kStreamCycle + 192);
static_assert(kStreamCycle <= kPeriodMicros * kWantedRate / 1'000'000 &&
              2 * kStreamCycle > kPeriodMicros * kWantedRate / 1'000'000 &&
              (kStreamCycle & (kStreamCycle - 1)) == 0);
// The silence kept going after a run is never less ahead than the margin
// nor than a run's lead, and a block beyond it fits in the buffer.
static_assert(kSilenceAheadMicros >= kLeadMicros &&
              kSilenceAheadMicros - (kLeadMicros - kMarginMicros) >=
                  kMarginMicros);
static_assert(kSilenceAheadMicros + kPeriodMicros <= kBufferMicros);
// The longest first cycle after a silence finds the buffer holding more.
static_assert(std::int64_t{kBufferMicros} * kWantedRate / 1'000'000 >=
              kLongestServerCycle + kPeriodMicros * kWantedRate / 1'000'000);
// The stream is stopped only once the whole buffer, and what a server holds
// of it, has played out as silence, and well within the second after the
// run in which the program falls idle.
static_assert(kIdleMicros >= 2 * kBufferMicros);
static_assert(kIdleMicros + kBufferMicros + kLeadMicros < 1'000'000);
// A block is a whole number of samples at the wanted rate.
static_assert(kPeriodMicros * kWantedRate % 1'000'000 == 0);
inline constexpr std::int64_t kPeriodFrames =
    std::int64_t{kPeriodMicros} * kWantedRate / 1'000'000;
// The stall limit is a whole number of waits, and many of them.
static_assert(kStallLimit % kWaitForRoom == std::chrono::milliseconds(0));
static_assert(kStallLimit / kWaitForRoom >= 10);
// A call held as long as that is none of the waits for room, and is seen
// well before the stream would count as stalled.
static_assert(kAwayLimit >= 10 * kWaitForRoom && kAwayLimit < kStallLimit);
static_assert(kBeepPeriods > 0 && kBeepPeriods <= 65535);

}  // namespace sound
