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

// The device's stream: its rate, and a buffer of blocks small enough for a
// sound server to keep its own latency low.
inline constexpr unsigned kWantedRate = 48000;
inline constexpr unsigned kBufferMicros = 40'000;
inline constexpr unsigned kPeriodMicros = 5'000;

// Silence before the first tone of a run: the stream then runs this far
// behind the player's schedule, so the next tone of a run, which the program
// asks for just before the one sounding ends, is written before the stream
// needs it.
inline constexpr std::int64_t kLeadMicros = 12'000;
// The run ends (padded and drained) when the sound written runs out within
// this time and no tone has come to continue it.
inline constexpr std::int64_t kMarginMicros = 6'000;
// The run's tail fills its last block and adds one more.
inline constexpr std::int64_t kTailBlocksAtMost = 2;

// How long one wait for room in the stream lasts, and how long a stream may
// take or play nothing before it counts as stalled: PipeWire's ALSA plugin
// (0.3.65) on a busy machine now and then stops taking sound from a stream
// that still runs, and only stopping the stream and starting it again brings
// it back. The pulse plugin, beside a stream of another client's, at times
// takes nothing for over a second while it plays on.
inline constexpr std::chrono::milliseconds kWaitForRoom{20};
inline constexpr std::chrono::milliseconds kStallLimit{2000};
inline constexpr std::chrono::milliseconds kDrainPoll{2};

// A tone that joins late still finds the stream ahead of it by more than the
// margin, so the sink never ends a run that a late tone continues.
static_assert(kJoinGraceMicros + kMarginMicros <= kLeadMicros);
// The lead alone fills the block that starts the stream.
static_assert(kLeadMicros >= kPeriodMicros);
// The lead and the longest tail fit in the stream's buffer together.
static_assert(kLeadMicros + kTailBlocksAtMost * kPeriodMicros <= kBufferMicros);
// A block is a whole number of samples at the wanted rate.
static_assert(kPeriodMicros * kWantedRate % 1'000'000 == 0);
inline constexpr std::int64_t kPeriodFrames =
    std::int64_t{kPeriodMicros} * kWantedRate / 1'000'000;
// The stall limit is a whole number of waits, and many of them.
static_assert(kStallLimit % kWaitForRoom == std::chrono::milliseconds(0));
static_assert(kStallLimit / kWaitForRoom >= 10);
static_assert(kDrainPoll < kWaitForRoom);
static_assert(kBeepPeriods > 0 && kBeepPeriods <= 65535);

}  // namespace sound
