// Reading a whole file into a buffer of its own size, in as few read()
// calls as the system allows.
#include "topics/file_bytes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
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
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kLargeRoom = 2 * kLargePage;

// Room for `room` bytes, keeping the first `keep` of `data`; false without
// memory.
bool MakeRoom(std::unique_ptr<char[], FreeRoom>& data, std::size_t keep,
              std::size_t room) {
  std::unique_ptr<char[], FreeRoom> bigger(NewRoom(room));
  if (!bigger) return false;
  if (keep > 0) std::memcpy(bigger.get(), data.get(), keep);
  data = std::move(bigger);
  return true;
}

}  // namespace

// Fresh memory costs a fault a page when it is first written, and for a
// file of megabytes those faults cost as much as reading it: a large room
// starts at a large page, and its whole large pages are asked for as such,
// so that all but its last part come a large page at a time. Only a hint;
// where the system has no large pages nothing changes.
char* NewRoom(std::size_t room) {
  void* data = nullptr;
  if (room < kLargeRoom) return static_cast<char*>(std::malloc(room));
  if (posix_memalign(&data, kLargePage, room) != 0) return nullptr;
  madvise(data, room / kLargePage * kLargePage, MADV_HUGEPAGE);
  return static_cast<char*>(data);
}

bool ReadFileBytes(int fd, FileBytes& bytes) {
  std::unique_ptr<char[], FreeRoom> kept = std::move(bytes.data);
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
