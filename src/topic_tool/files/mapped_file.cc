// Mapping whose pages come in as the readers first touch them: the system
// maps a run of pages at each fault, on each reader's thread, which costs
// less than one thread taking them all in at once.
#include "topic_tool/files/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace topic_tool {

const char* MapWholeFile(int fd, std::size_t& size) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
    return nullptr;
  auto bytes = static_cast<std::size_t>(info.st_size);
  void* mapping = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapping == MAP_FAILED) return nullptr;
  size = bytes;
  return static_cast<const char*>(mapping);
}

void UnmapWholeFile(const char* bytes, std::size_t size) {
  if (bytes != nullptr) munmap(const_cast<char*>(bytes), size);
}

}  // namespace topic_tool
