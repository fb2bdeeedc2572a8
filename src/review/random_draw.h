// The only source of random numbers: a 24-bit generator reseeded from the
// clock before every draw.
#pragma once

#include <cstdint>

namespace review {

// The generator's whole state; starts at kRandomStart and lives for the run.
inline constexpr std::uint32_t kRandomStart = 0x050000;
extern std::uint32_t randomState;

// An integer from lo to hi (for lo <= hi). Reads the clock once and steps
// the generator once, whatever the range. The count hi - lo + 1 wraps in 16
// bits, so a wider range (or hi < lo) gives values outside it.
std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi);

// The 16 bits of a clock reading that replace bits 8 to 23 of the state: the
// upper half of the reading widened to double, folded onto itself.
std::uint16_t SeedWord(float reading);

// The draw that a stepped state gives: lo + floor(n * state / 2^24).
// REQUIRES: state < 2^24.
std::int16_t ScaleDraw(std::uint32_t state, std::int16_t lo, std::int16_t hi);

}  // namespace review
