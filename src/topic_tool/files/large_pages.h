// A hint for the large tables and buffers of a deck: the system may give
// them its large pages, so that megabytes of new memory come in a few
// steps rather than in thousands of small ones.
#pragma once

#include <cstddef>

namespace topic_tool {

// Asks for large pages for the whole large pages inside [data, data +
// size); nothing where the system has none or the room is too small.
void PreferLargePages(const void* data, std::size_t size);

}  // namespace topic_tool
