// Large pages asked for with madvise, only over whole large pages of the
// room, so that no memory beside it is touched.
#include "topic_tool/files/large_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace topic_tool {

void PreferLargePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  std::uintptr_t to = (start + size) & ~(kLargePage - 1);
  if (to <= from) return;
  // Only a hint: where it is refused, the pages are small.
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace topic_tool
