// Texts copied into blocks that never move, so that a table of views can
// hold texts that stand nowhere else.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace topics {

struct TextStore {
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;  // room in the last block
  std::size_t left = 0;
};

// A copy of `text` in `store`, valid as long as the store; false without
// memory for it.
bool StoreText(TextStore& store, std::string_view text, std::string_view& kept);

}  // namespace topics
