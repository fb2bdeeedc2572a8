// Temporary files, fsync (in a thread of its own) and rename.
#include "topic_tool/writing/atomic_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topic_tool {
namespace {

bool Fail(std::string* error, const std::string& what) {
  *error = what + ": " + std::strerror(errno);
  return false;
}

mode_t ModeFor(const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

bool SyncFolder(const std::string& folder, std::string* error) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(error, folder);
  bool synced = fsync(fd) == 0;
  int syncError = errno;
  close(fd);
  errno = syncError;
  return synced || Fail(error, folder);
}

}  // namespace

PendingFile::~PendingFile() { DiscardPending(*this); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WritePending(const std::string& target, std::string_view bytes,
                  PendingFile& pending, std::string* error) {
  pending.target = target;
  std::string pattern = FolderOf(target) + "/.quillory-topic.XXXXXX";
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, FolderOf(target));
  pending.temporary = pattern;
  pending.fd = fd;
  if (fchmod(fd, ModeFor(target)) != 0 || !WriteAll(fd, bytes)) {
    Fail(error, target);
    DiscardPending(pending);
    return false;
  }
  pending.flushing = std::thread(
      [&pending] { pending.flushError = fsync(pending.fd) == 0 ? 0 : errno; });
  return true;
}

bool CommitPending(PendingFile& pending, std::string* error) {
  if (pending.flushing.joinable()) pending.flushing.join();
  int syncError = pending.flushError;
  if (close(pending.fd) != 0 && syncError == 0) syncError = errno;
  pending.fd = -1;
  if (syncError != 0) {
    errno = syncError;
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  if (rename(pending.temporary.c_str(), pending.target.c_str()) != 0) {
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  pending.temporary.clear();
  return SyncFolder(FolderOf(pending.target), error);
}

void DiscardPending(PendingFile& pending) {
  if (pending.flushing.joinable()) pending.flushing.join();
  if (pending.fd >= 0) close(pending.fd);
  pending.fd = -1;
  if (!pending.temporary.empty()) unlink(pending.temporary.c_str());
  pending.temporary.clear();
}

}  // namespace topic_tool
