// Copying texts into a store of large blocks: one allocation for many texts.
#include "topics/text_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace topics {
namespace {

// A field's text is at most 32,766 bytes, so that most blocks hold many.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

bool StoreText(TextStore& store, std::string_view text,
               std::string_view& kept) {
  if (text.size() > store.left) {
    std::size_t size = std::max(kBlockBytes, text.size());
    std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
    if (!block) return false;
    try {
      store.blocks.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return false;
    }
    store.next = store.blocks.back().get();
    store.left = size;
  }
  if (!text.empty()) std::memcpy(store.next, text.data(), text.size());
  kept = std::string_view(store.next, text.size());
  store.next += text.size();
  store.left -= text.size();
  return true;
}

}  // namespace topics
