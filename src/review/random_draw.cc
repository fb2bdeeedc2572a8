// RandomBetween: reseed from the clock, one generator step, scale.
#include "review/random_draw.h"

#include <cstring>

#include "console/console.h"

namespace review {
namespace {

constexpr std::uint32_t kMultiplier = 0xFD43FD;
constexpr std::uint32_t kIncrement = 0xC39EC3;
constexpr std::uint32_t kStateMask = 0xFFFFFF;  // the modulus is 2^24

// The upper 32 bits of the reading widened to double, folded to 16 bits.
std::uint32_t SeedWord(float reading) {
  double widened = reading;
  std::uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  std::uint32_t upper = static_cast<std::uint32_t>(bits >> 32);
  return (upper & 0xFFFF) ^ (upper >> 16);
}

}  // namespace

std::uint32_t randomState = 0x050000;

std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) {
  std::uint32_t seedWord = SeedWord(console::ReadClock());
  randomState = (seedWord << 8) | (randomState & 0xFF);
  randomState = (randomState * kMultiplier + kIncrement) & kStateMask;
  // n wraps in 16 bits, as the count it stands for does.
  std::int16_t n = static_cast<std::int16_t>(hi - lo + 1);
  std::int64_t scaled = (static_cast<std::int64_t>(n) * randomState) >> 24;
  return static_cast<std::int16_t>(lo + scaled);
}

}  // namespace review
