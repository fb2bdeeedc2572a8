// An index of texts held elsewhere (views into the history's bytes) to
// numbers, open-addressed: a row's look-up is a hash of its few bytes and,
// almost always, one compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace history {

// Whether two texts hold the same bytes, compared eight at a time inline:
// a call of memcmp costs more than the compare of a row's short fields.
inline bool SameText(std::string_view a, std::string_view b) {
  std::size_t size = a.size();
  if (size != b.size()) return false;
  if (size < 8) return a == b;
  auto word = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  };
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i + 8 < size; i += 8)
    differ |= word(a.data() + i) ^ word(b.data() + i);
  // The last eight bytes, which may overlap those before.
  differ |= word(a.data() + size - 8) ^ word(b.data() + size - 8);
  return differ == 0;
}

// A slot holds a number and the low half of its text's hash, not the text:
// eight bytes, so that the index of a topic of 32,767 cards stays in the
// cache, and the text is read from where its number leads (`textOf`), where
// the sweep goes next anyway.
struct ViewIndex {
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t number = -1;  // -1: free
  };
  std::vector<Slot> slots{};  // a power of two of them, at most half full
  std::size_t used = 0;
};

std::uint64_t HashOf(std::string_view text);

// Twice the room, every number in its slot again by its hash.
void Grow(ViewIndex& index);

// Where the slot of `text` (whose hash is `hash`) is, or the free one where
// it goes. `textOf(number)` is the text of a number the index holds.
template <typename TextOf>
std::size_t SlotOf(const ViewIndex& index, std::string_view text,
                   std::uint64_t hash, const TextOf& textOf) {
  std::size_t mask = index.slots.size() - 1;
  auto low = static_cast<std::uint32_t>(hash);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const ViewIndex::Slot& slot = index.slots[i];
    if (slot.number < 0 ||
        (slot.hash == low && SameText(textOf(slot.number), text)))
      return i;
  }
}

// The number of `text`, given `next` when it is new (its text then being
// `textOf(next)` from here on); sets `added` then.
template <typename TextOf>
std::int32_t FindOrAdd(ViewIndex& index, std::string_view text,
                       std::int32_t next, bool& added, const TextOf& textOf) {
  if (2 * (index.used + 1) > index.slots.size()) Grow(index);
  std::uint64_t hash = HashOf(text);
  ViewIndex::Slot& slot = index.slots[SlotOf(index, text, hash, textOf)];
  added = slot.number < 0;
  if (added) {
    slot = {.hash = static_cast<std::uint32_t>(hash), .number = next};
    ++index.used;
  }
  return slot.number;
}

// The number of `text`, or -1.
template <typename TextOf>
std::int32_t Find(const ViewIndex& index, std::string_view text,
                  const TextOf& textOf) {
  if (index.slots.empty()) return -1;
  return index.slots[SlotOf(index, text, HashOf(text), textOf)].number;
}

// Asks for the slot where a look-up of `text` starts, ahead of the look-up:
// a sweep of many look-ups then waits for memory less.
void Prefetch(const ViewIndex& index, std::string_view text);

}  // namespace history
