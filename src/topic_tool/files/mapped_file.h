// A whole data file or deck mapped rather than read: megabytes are then
// neither copied nor given room of their own.
#pragma once

#include <cstddef>

namespace topic_tool {

// The bytes of the regular file open on `fd`, mapped, and their `size`;
// none for an empty file or anything else, which the caller then reads.
// The mapping is given back with UnmapWholeFile.
const char* MapWholeFile(int fd, std::size_t& size);
void UnmapWholeFile(const char* bytes, std::size_t size);

}  // namespace topic_tool
