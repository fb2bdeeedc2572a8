// Linear probing over a table that doubles before it is half full.
#include "history/view_index.h"

#include <cstring>

namespace history {
namespace {

constexpr std::size_t kFirstSlots = 64;

std::uint64_t Load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

std::uint32_t Load4(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

}  // namespace

// Eight bytes at a time, each mixed by a multiply; the last eight (or
// fewer) read in fixed-size pieces that may overlap: terms are short.
std::uint64_t HashOf(std::string_view text) {
  const char* at = text.data();
  std::size_t size = text.size();
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  std::uint64_t last = 0;
  if (size >= 8) {
    for (const char* end = at + size - 8; at < end; at += 8) {
      hash = (hash ^ Load8(at)) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
    }
    last = Load8(text.data() + size - 8);
  } else if (size >= 4) {
    last = Load4(at) | std::uint64_t{Load4(at + size - 4)} << 32;
  } else if (size > 0) {
    last = static_cast<std::uint8_t>(at[0]) |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(at[size / 2]))
               << 8 |
           static_cast<std::uint64_t>(static_cast<std::uint8_t>(at[size - 1]))
               << 16;
  }
  // A multiply carries each bit only upwards: the high half is folded
  // back, twice, before the low bits pick a slot.
  hash = (hash ^ last) * 0xC4CEB9FE1A85EC53ull;
  hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDull;
  return hash ^ (hash >> 33);
}

void Grow(ViewIndex& index) {
  std::vector<ViewIndex::Slot> old = std::move(index.slots);
  index.slots.assign(old.empty() ? kFirstSlots : 2 * old.size(), {});
  std::size_t mask = index.slots.size() - 1;
  // The low half of the hash picks the slot of any table of up to 2^32.
  for (const ViewIndex::Slot& slot : old) {
    if (slot.number < 0) continue;
    std::size_t i = slot.hash & mask;
    while (index.slots[i].number >= 0) i = (i + 1) & mask;
    index.slots[i] = slot;
  }
}

void Prefetch(const ViewIndex& index, std::string_view text) {
  if (index.slots.empty()) return;
  std::size_t mask = index.slots.size() - 1;
  __builtin_prefetch(&index.slots[HashOf(text) & mask]);
}

}  // namespace history
