// Temporary files, their read-back, fsync and rename.
#include "topic_tool/writing/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace topic_tool {
namespace {

bool Fail(std::string* error, const std::string& what) {
  *error = what + ": " + std::strerror(errno);
  return false;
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

// The replaced file's mode, owner and group on the temporary, as an editor
// keeps them: the owner only a privileged user may give away, the group any
// user who is in it; what cannot be kept is said.
bool KeepAttributes(PendingFile& pending, std::string* error) {
  struct stat old;
  if (stat(pending.target.c_str(), &old) != 0) {
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(pending.fd, 0666 & ~mask) == 0 || Fail(error, pending.target);
  }
  struct stat made;
  if (fstat(pending.fd, &made) != 0) return Fail(error, pending.target);
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
      fchown(pending.fd, old.st_uid, old.st_gid) != 0) {
    bool groupKept =
        fchown(pending.fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    std::string lost;
    if (made.st_uid != old.st_uid)
      lost = "owner (uid " + std::to_string(old.st_uid) + ")";
    if (!groupKept) {
      lost += (lost.empty() ? "" : " and ") + std::string("group (gid ") +
              std::to_string(old.st_gid) + ")";
    }
    pending.keptNote =
        "its " + lost + " cannot be kept by you; the new file has yours";
  }
  // After the owner: a change of owner clears the set-id bits.
  if (fchmod(pending.fd, old.st_mode & 07777) != 0)
    return Fail(error, pending.target);
  // The system drops a set-group-id bit for a group the user is not in.
  if (fstat(pending.fd, &made) == 0 &&
      (made.st_mode & 07777) != (old.st_mode & 07777)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", old.st_mode & 07777);
    pending.keptNote += (pending.keptNote.empty() ? "" : "; ") +
                        std::string("its mode ") + mode +
                        " cannot be kept by you";
  }
  return true;
}

}  // namespace

PendingFile::~PendingFile() { DiscardPending(*this); }

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool StartPending(const WriteGuard& guard, WriteRole role,
                  const std::string& target, PendingFile& pending,
                  std::string* error) {
  pending.target = FollowLinks(target, &pending.linkNote);
  for (const std::string* path :
       {&target, static_cast<const std::string*>(&pending.target)}) {
    std::string refused = RefusedWrite(guard, role, *path);
    if (!refused.empty()) {
      *error = target + ": " + refused + "; nothing was written";
      return false;
    }
  }
  // Where the links ran out of hops, the last is still a link: renamed
  // over, it would become a file, and the loop would be gone unsaid.
  struct stat end;
  if (lstat(pending.target.c_str(), &end) == 0 && S_ISLNK(end.st_mode)) {
    pending.linkNote.clear();
    *error = target +
             ": its symbolic links run in a loop (ELOOP); nothing was written";
    return false;
  }
  // A folder the list's lock does not cover (a topic linked elsewhere) may
  // hold what a stopped run left there too.
  pending.removedLeft = RemoveLeftTemporaries(FolderOf(pending.target));
  int fd = MakeTemporary(FolderOf(pending.target), pending.temporary);
  if (fd < 0) return Fail(error, FolderOf(pending.target));
  pending.fd = fd;
  // The lock lives as long as the file: the temporary's own descriptor is
  // closed before the rename, to hear of a failed write.
  pending.lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (pending.lockFd < 0 || !KeepAttributes(pending, error)) {
    if (pending.lockFd < 0) Fail(error, FolderOf(pending.target));
    DiscardPending(pending);
    return false;
  }
  return true;
}

bool AppendPending(PendingFile& pending, std::string_view bytes,
                   std::string* error) {
  if (!WriteAll(pending.fd, bytes)) {
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  pending.written += static_cast<off_t>(bytes.size());
  // Only a hint: where the system cannot, the flush does it all. Each one
  // costs the process the disk's work of starting it, so not for every
  // small piece.
  constexpr off_t kStartEvery = off_t{1} << 20;
  if (pending.written - pending.started >= kStartEvery) {
    sync_file_range(pending.fd, pending.started,
                    pending.written - pending.started, SYNC_FILE_RANGE_WRITE);
    pending.started = pending.written;
  }
  return true;
}

bool RestartPending(PendingFile& pending, std::string* error) {
  // A write that failed has given the file up, and said why in `error`:
  // that is what the caller reports, not that there is no file to restart.
  if (pending.fd < 0) return false;
  if (pending.written == 0) return true;
  if (ftruncate(pending.fd, 0) != 0 || lseek(pending.fd, 0, SEEK_SET) != 0) {
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  pending.written = 0;
  pending.started = 0;
  return true;
}

bool HoldsExactly(const PendingFile& pending, std::string_view bytes) {
  // Opened again, so that the bytes come from the file and not from where
  // the writer stands; compared a stretch at a time, in room that stays in
  // the cache, rather than in a third copy of megabytes.
  int fd = open(pending.temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  constexpr std::size_t kStretch = std::size_t{256} << 10;
  std::unique_ptr<char[]> room(new char[kStretch]);
  std::size_t at = 0;
  bool same = true;
  while (same) {
    ssize_t got = read(fd, room.get(), kStretch);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      same = got == 0 && at == bytes.size();
      break;
    }
    auto size = static_cast<std::size_t>(got);
    same = size <= bytes.size() - at &&
           std::memcmp(room.get(), bytes.data() + at, size) == 0;
    at += size;
  }
  close(fd);
  return same;
}

bool EndHolds(const PendingFile& pending, std::string_view bytes,
              std::vector<char>& room) {
  // Read at their place in the file through the writer's own descriptor,
  // which the temporary file was opened to read too: the bytes come from
  // the file wherever the writer stands, and no piece opens it again.
  if (pending.fd < 0) return false;
  room.resize(bytes.size());
  off_t at = pending.written - static_cast<off_t>(bytes.size());
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(pending.fd, room.data() + got, bytes.size() - got,
                      at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == bytes.size() &&
         std::memcmp(room.data(), bytes.data(), bytes.size()) == 0;
}

bool WritePending(const WriteGuard& guard, WriteRole role,
                  const std::string& target, std::string_view bytes,
                  PendingFile& pending, std::string* error) {
  if (!StartPending(guard, role, target, pending, error) ||
      !AppendPending(pending, bytes, error))
    return false;
  return true;
}

bool CommitPending(PendingFile& pending, std::string* error) {
  int syncError = fsync(pending.fd) == 0 ? 0 : errno;
  if (close(pending.fd) != 0 && syncError == 0) syncError = errno;
  pending.fd = -1;
  if (syncError != 0) {
    errno = syncError;
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  if (RenameTemporary(pending.temporary, pending.target) != 0) {
    Fail(error, pending.target);
    DiscardPending(pending);
    return false;
  }
  pending.temporary.clear();
  close(pending.lockFd);
  pending.lockFd = -1;
  return SyncFolder(FolderOf(pending.target), error);
}

void DiscardPending(PendingFile& pending) {
  if (pending.fd >= 0) close(pending.fd);
  pending.fd = -1;
  // Unlinked while still locked, so that no other run takes it meanwhile.
  if (!pending.temporary.empty()) UnlinkTemporary(pending.temporary);
  pending.temporary.clear();
  if (pending.lockFd >= 0) close(pending.lockFd);
  pending.lockFd = -1;
}

void ReportPendingNotes(const PendingFile& pending, const std::string& file,
                        Diagnostics& diagnostics) {
  if (!pending.linkNote.empty()) {
    Report(diagnostics,
           {.file = file, .level = Level::Note, .text = pending.linkNote});
  }
  if (pending.removedLeft > 0) {
    Report(diagnostics,
           {.file = file,
            .level = Level::Note,
            .text = "removed " +
                    CountText(pending.removedLeft, "temporary file",
                              "temporary files") +
                    " (" + kTemporaryPrefix +
                    "*) that a stopped run left behind in " +
                    FolderOf(pending.target)});
  }
  if (!pending.keptNote.empty()) {
    Report(diagnostics,
           {.file = file, .level = Level::Warning, .text = pending.keptNote});
  }
}

}  // namespace topic_tool
