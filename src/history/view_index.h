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

struct ViewIndex {
  struct Slot {
    std::string_view text{};
    std::uint64_t hash = 0;
    std::int32_t number = -1;  // -1: free
  };
  std::vector<Slot> slots{};  // a power of two of them, at most half full
  std::size_t used = 0;
};

// The number of `text`, given `next` (and `text` kept) when it is new; sets
// `added` then. REQUIRES: `text` outlives the index.
std::int32_t FindOrAdd(ViewIndex& index, std::string_view text,
                       std::int32_t next, bool& added);

// The number of `text`, or -1.
std::int32_t Find(const ViewIndex& index, std::string_view text);

// Asks for the slot where a look-up of `text` starts, ahead of the look-up:
// a sweep of many look-ups then waits for memory less.
void Prefetch(const ViewIndex& index, std::string_view text);

}  // namespace history
