// An index of texts held elsewhere (views into the history's bytes) to
// numbers, open-addressed: a row's look-up is a hash of its few bytes and,
// almost always, one compare.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace topic_tool {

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

}  // namespace topic_tool
