// Linear probing over a table that doubles before it is half full.
#include "topic_tool/history/view_index.h"

#include <cstring>

namespace topic_tool {
namespace {

constexpr std::size_t kFirstSlots = 64;

// Eight bytes at a time, each mixed by a multiply: terms are short.
std::uint64_t HashOf(std::string_view text) {
  const char* at = text.data();
  std::size_t left = text.size();
  // The length goes into the seed, so texts that differ only in trailing zero bytes do not start
  // from the same hash.
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ left;
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  // The zeroed word pads the last 0 to 7 bytes.
  std::uint64_t word = 0;
  std::memcpy(&word, at, left);
  hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

ViewIndex::Slot& SlotFor(ViewIndex& index, std::string_view text,
                         std::uint64_t hash) {
  // The slot count is a power of two, so the mask replaces a modulo. The loop ends only at a match
  // or a free slot, which is why the table must never be full.
  std::size_t mask = index.slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    ViewIndex::Slot& slot = index.slots[i];
    if (slot.number < 0 || (slot.hash == hash && slot.text == text))
      return slot;
  }
}

void Grow(ViewIndex& index) {
  std::vector<ViewIndex::Slot> old = std::move(index.slots);
  index.slots.assign(old.empty() ? kFirstSlots : 2 * old.size(), {});
  for (const ViewIndex::Slot& slot : old) {
    // The stored hash is reused, so growing never reads the texts again.
    if (slot.number >= 0) SlotFor(index, slot.text, slot.hash) = slot;
  }
}

}  // namespace

std::int32_t FindOrAdd(ViewIndex& index, std::string_view text,
                       std::int32_t next, bool& added) {
  // Must come before SlotFor, since growing would invalidate the slot reference. With 64 slots, 32
  // texts fit and the next call doubles the table, even if its text is already there.
  if (2 * (index.used + 1) > index.slots.size()) Grow(index);
  std::uint64_t hash = HashOf(text);
  ViewIndex::Slot& slot = SlotFor(index, text, hash);
  added = slot.number < 0;
  if (added) {
    slot = {.text = text, .hash = hash, .number = next};
    ++index.used;
  }
  return slot.number;
}

}  // namespace topic_tool
