// A fixed table of the temporaries' paths, filled before each is created,
// which is all the signal handler reads: it may only call what is safe in
// one, so it unlinks those paths and lets the signal end the process.
#include "topic_tool/files/temporary_files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topic_tool {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// More than any verb has open at once; a temporary that finds no room is
// still locked, so the next writer removes it if a signal leaves it.
struct Slot {
  char path[PATH_MAX];
  bool taken;                  // by the code outside the handler
  volatile sig_atomic_t made;  // the file exists: the handler unlinks it
};
Slot slots[16];

void RemoveOnSignal(int signal) {
  int saved = errno;
  for (const Slot& slot : slots) {
    if (slot.made) unlink(slot.path);
  }
  errno = saved;
  // The handler was reset as it was called: the default action ends the
  // process, and its status still names the signal.
  raise(signal);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : kEndingSignals) {
    struct sigaction old = {};
    // A signal ignored on the way in (nohup, a background job) stays so.
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
      continue;
    struct sigaction handler = {};
    handler.sa_handler = RemoveOnSignal;
    sigfillset(&handler.sa_mask);
    handler.sa_flags = SA_RESETHAND;
    sigaction(signal, &handler, nullptr);
  }
}

// Holds the ending signals back while a path and its file change together.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kEndingSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before);
  }
  ~SignalsHeld() {
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before;
};

Slot* Claim(const std::string& path) {
  if (path.size() >= sizeof slots[0].path) return nullptr;
  for (Slot& slot : slots) {
    if (slot.taken) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.taken = true;
    return &slot;
  }
  return nullptr;
}

Slot* SlotOf(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.taken && path == slot.path) return &slot;
  }
  return nullptr;
}

void Release(Slot* slot) {
  if (slot == nullptr) return;
  slot->made = 0;
  slot->taken = false;
}

std::string RandomPart() {
  static std::uint64_t counter = 0;
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(getpid()) << 40) ^
                    (++counter * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string part;
  for (int i = 0; i < 6; ++i) {
    part += kLetters[x % 62];
    x /= 62;
  }
  return part;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The new file, locked, if it is still the one at `path`: a run removing
// left temporaries may have taken it in the moment before the lock.
int OpenLocked(const std::string& path, Slot* slot) {
  int fd;
  {
    SignalsHeld held;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 && slot != nullptr) slot->made = 1;
  }
  if (fd < 0) return -1;
  // A file system without these locks has none for the remover either.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat made, there;
  if (fstat(fd, &made) == 0 && lstat(path.c_str(), &there) == 0 &&
      SameFile(made, there))
    return fd;
  close(fd);
  if (slot != nullptr) slot->made = 0;
  errno = EEXIST;
  return -1;
}

}  // namespace

int MakeTemporary(const std::string& folder, std::string& path) {
  InstallHandlers();
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = folder + "/" + kTemporaryPrefix + RandomPart();
    Slot* slot = Claim(candidate);
    int fd = OpenLocked(candidate, slot);
    if (fd >= 0) {
      path = candidate;
      return fd;
    }
    int saved = errno;
    Release(slot);
    errno = saved;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int RenameTemporary(const std::string& path, const std::string& target) {
  SignalsHeld held;
  int renamed = rename(path.c_str(), target.c_str());
  if (renamed == 0) Release(SlotOf(path));
  return renamed;
}

void UnlinkTemporary(const std::string& path) {
  SignalsHeld held;
  unlink(path.c_str());
  Release(SlotOf(path));
}

int ForEachLeftTemporary(
    const std::string& folder,
    const std::function<void(const std::string& path, off_t size)>& each) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int passed = 0;
  std::size_t prefix = std::strlen(kTemporaryPrefix);
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != prefix + 6 || name.compare(0, prefix, kTemporaryPrefix))
      continue;
    std::string path = folder + "/" + name;
    int fd = open(path.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, there;
    // Held by nobody else, and still the file of that name.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &there) == 0 &&
        SameFile(held, there)) {
      each(path, held.st_size);
      ++passed;
    }
    close(fd);
  }
  closedir(dir);
  return passed;
}

int RemoveLeftTemporaries(const std::string& folder) {
  int removed = 0;
  ForEachLeftTemporary(folder, [&](const std::string& path, off_t) {
    removed += unlink(path.c_str()) == 0;
  });
  return removed;
}

}  // namespace topic_tool
