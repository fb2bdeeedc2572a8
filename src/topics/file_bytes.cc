// Reading a whole file into a buffer of its own size, in as few read()
// calls as the system allows.
#include "topics/file_bytes.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topics {
namespace {

// Room for a pipe or a file whose size the system does not tell, at first.
constexpr std::size_t kFirstRoom = 64 * 1024;

// The size of the system's large pages, and the least room worth asking
// them for.
constexpr std::uintptr_t kLargePage = 2 << 20;
constexpr std::size_t kLargeRoom = 2 * kLargePage;

// Fresh memory costs a fault a page when it is first written, and for a
// file of megabytes those faults cost as much as reading it: the whole
// large pages within the room are asked for as such. Only a hint; where the
// system has no large pages nothing changes.
void AskForLargePages(char* data, std::size_t room) {
  if (room < kLargeRoom) return;
  auto from = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t start = (from + kLargePage - 1) / kLargePage * kLargePage;
  std::uintptr_t end = (from + room) / kLargePage * kLargePage;
  if (end > start) {
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
}

// Room for `room` bytes, keeping the first `keep` of `data`; false without
// memory.
bool MakeRoom(std::unique_ptr<char[]>& data, std::size_t keep,
              std::size_t room) {
  std::unique_ptr<char[]> bigger(new (std::nothrow) char[room]);
  if (!bigger) return false;
  AskForLargePages(bigger.get(), room);
  if (keep > 0) std::memcpy(bigger.get(), data.get(), keep);
  data = std::move(bigger);
  return true;
}

}  // namespace

bool ReadFileBytes(int fd, FileBytes& bytes) {
  std::unique_ptr<char[]> kept = std::move(bytes.data);
  std::size_t keptRoom = bytes.room;
  bytes = FileBytes{};
  struct stat info;
  bool ordinary = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  off_t at = ordinary ? lseek(fd, 0, SEEK_CUR) : -1;
  std::size_t expected = 0;
  if (ordinary && at >= 0 && info.st_size >= at) {
    expected = static_cast<std::size_t>(info.st_size - at);
  } else {
    ordinary = false;
  }
  std::size_t room = ordinary ? expected + 1 : kFirstRoom;
  if (kept && keptRoom >= room) {
    bytes.data = std::move(kept);
    room = keptRoom;
  } else {
    kept.reset();  // before the new room, not beside it
    if (!MakeRoom(bytes.data, 0, room)) {
      bytes.systemError = ENOMEM;
      return false;
    }
  }
  bytes.room = room;
  for (;;) {
    if (bytes.size == room) {
      // Only a pipe, or an ordinary file that grew, comes here.
      if (ordinary) {
        bytes.changed = true;
        return true;
      }
      if (!MakeRoom(bytes.data, bytes.size, room * 2)) {
        bytes.systemError = ENOMEM;
        return false;
      }
      room *= 2;
      bytes.room = room;
    }
    ssize_t n = read(fd, bytes.data.get() + bytes.size, room - bytes.size);
    if (n > 0) {
      bytes.size += static_cast<std::size_t>(n);
    } else if (n == 0) {
      bytes.changed = ordinary && bytes.size != expected;
      return true;
    } else if (errno != EINTR) {
      bytes.systemError = errno;
      return false;
    }
  }
}

}  // namespace topics
