// The only source of random numbers: a 24-bit generator reseeded from the
// clock before every draw.
#pragma once

#include <cstdint>

namespace review {

// The generator's whole state; starts at 050000h and lives for the run.
extern std::uint32_t randomState;

// An integer from lo to hi (for lo <= hi). Reads the clock once and steps
// the generator once, whatever the range.
std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi);

}  // namespace review
