// RandomBetween: reseed from the clock, one generator step, scale.
#include "review/random_draw.h"

#include <cassert>
#include <cstring>

#include "console/clock.h"
#include "console/program_end.h"

namespace review {
namespace {

const console::SupportModuleFile kSupportModule;

constexpr std::uint32_t kMultiplier = 0xFD43FD;
constexpr std::uint32_t kIncrement = 0xC39EC3;
constexpr std::uint32_t kStateMask = 0xFFFFFF;  // the modulus is 2^24

}  // namespace

std::uint32_t randomState = kRandomStart;

std::uint16_t SeedWord(float reading) {
  double widened = reading;  // exact
  std::uint64_t bits;
  std::memcpy(&bits, &widened, sizeof bits);
  std::uint32_t upper = static_cast<std::uint32_t>(bits >> 32);
  return static_cast<std::uint16_t>((upper & 0xFFFF) ^ (upper >> 16));
}

std::int16_t ScaleDraw(std::uint32_t state, std::int16_t lo, std::int16_t hi) {
  assert(state <= kStateMask);
  // n wraps in 16 bits, as the count it stands for does.
  std::int16_t n = static_cast<std::int16_t>(hi - lo + 1);
  // An arithmetic shift floors negative products too.
  std::int64_t scaled = (static_cast<std::int64_t>(n) * state) >> 24;
  return static_cast<std::int16_t>(lo + scaled);
}

std::int16_t RandomBetween(std::int16_t lo, std::int16_t hi) {
  std::uint32_t seedWord = SeedWord(console::ReadClock());
  // Only the low byte of the state carries over from the last draw.
  randomState = (seedWord << 8) | (randomState & 0xFF);
  // The product wraps mod 2^32, a multiple of the modulus.
  randomState = (randomState * kMultiplier + kIncrement) & kStateMask;
  return ScaleDraw(randomState, lo, hi);
}

}  // namespace review
