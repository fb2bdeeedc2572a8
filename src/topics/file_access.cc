// Finding and opening data files on a POSIX file system.
#include "topics/file_access.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page.h"
#include "topics/file_names.h"

namespace topics {
namespace {

// One system error can mean two things to the user, so a row keeps a number for each step: ENOENT
// gives kFileNotFound while opening but kPathFileAccessError while reading.
struct SystemErrorRow {
  int systemError;
  int onOpen;
  int onRead;
};

// Anything not listed is "File not found" on opening and "Path/File access
// error" on reading.
constexpr SystemErrorRow kSystemErrors[] = {
    {.systemError = ENOENT,
     .onOpen = console::kFileNotFound,
     .onRead = console::kPathFileAccessError},
    {.systemError = ENOTDIR,
     .onOpen = console::kPathNotFound,
     .onRead = console::kPathFileAccessError},
    {.systemError = EBUSY,
     .onOpen = console::kPermissionDenied,
     .onRead = console::kPermissionDenied},
    {.systemError = ETXTBSY,
     .onOpen = console::kPermissionDenied,
     .onRead = console::kPermissionDenied},
    {.systemError = EAGAIN,
     .onOpen = console::kPermissionDenied,
     .onRead = console::kPermissionDenied},
    {.systemError = EACCES,
     .onOpen = console::kPathFileAccessError,
     .onRead = console::kPathFileAccessError},
    {.systemError = EPERM,
     .onOpen = console::kPathFileAccessError,
     .onRead = console::kPathFileAccessError},
    {.systemError = EISDIR,
     .onOpen = console::kPathFileAccessError,
     .onRead = console::kPathFileAccessError},
    {.systemError = EIO,
     .onOpen = console::kDeviceIoError,
     .onRead = console::kDeviceIoError},
    {.systemError = ENXIO,
     .onOpen = console::kDeviceUnavailable,
     .onRead = console::kDeviceUnavailable},
    {.systemError = ENODEV,
     .onOpen = console::kDeviceUnavailable,
     .onRead = console::kDeviceUnavailable},
    {.systemError = ENOMEDIUM,
     .onOpen = console::kDiskNotReady,
     .onRead = console::kDiskNotReady},
    {.systemError = EMEDIUMTYPE,
     .onOpen = console::kDiskMediaError,
     .onRead = console::kDiskMediaError},
    {.systemError = EMFILE,
     .onOpen = console::kFileNotFound,
     .onRead = console::kPathFileAccessError},
    {.systemError = ENFILE,
     .onOpen = console::kFileNotFound,
     .onRead = console::kPathFileAccessError},
    // A file's bytes are held whole while it is read: one too large for the
    // memory left is a topic that does not fit.
    {.systemError = ENOMEM,
     .onOpen = console::kFileNotFound,
     .onRead = console::kOutOfMemory},
};
static_assert(EWOULDBLOCK == EAGAIN, "one row serves both names");

// Null means the number has no row; OpenErrorNumber and ReadErrorNumber then each supply their own
// default.
const SystemErrorRow* FindSystemError(int systemError) {
  for (const SystemErrorRow& row : kSystemErrors) {
    if (row.systemError == systemError) return &row;
  }
  return nullptr;
}

// A name too long for the file system cannot be stored there, so it counts as absent. FindSpelling
// then ends in ENOENT instead of ENAMETOOLONG, and FindPart goes on to the short form.
bool IsNotThere(int systemError) {
  return systemError == ENOENT || systemError == ENAMETOOLONG;
}

// Looks for `wanted` (upper-cased) in `directory`. Returns 0 and sets
// `entry` to the name as stored, ENOENT when nothing matches, or another
// system error.
int FindSpelling(const std::string& directory, const std::string& wanted,
                 std::string& entry) {
  std::string exact = directory + "/" + wanted;
  struct stat info;
  // The upper-case spelling wins without a scan of the directory. lstat does not follow links, so
  // a link to nothing still counts as an entry here and StepInto reports it.
  if (lstat(exact.c_str(), &info) == 0) {
    entry = wanted;
    return 0;
  }
  if (!IsNotThere(errno)) return errno;
  // An empty `directory` stands for the root, as StartDirectory leaves it.
  DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return errno;
  bool found = false;
  // readdir returns null both at the end and on failure; only errno tells the two apart, so it
  // must be zero before the loop.
  errno = 0;
  while (const dirent* item = readdir(dir)) {
    std::string_view stored = item->d_name;
    if (stored == "." || stored == "..") continue;
    if (text::UpperCased(stored) != wanted) continue;
    // Several stored names can match, such as "Data.dat" and "data.DAT". The smallest by byte
    // value is taken, here "Data.dat", so the choice does not depend on the order readdir gives.
    if (!found || stored < std::string_view(entry)) entry = stored;
    found = true;
  }
  // Saved first, because closedir may change errno.
  int readError = errno;
  closedir(dir);
  if (readError != 0) return readError;
  return found ? 0 : ENOENT;
}

// The full name first, then its eight-plus-three form.
int FindPart(const std::string& directory, const std::string& part,
             text::TextEncoding encoding, std::string& entry) {
  int error = FindSpelling(directory, part, entry);
  std::string shortName = ShortName(part, encoding);
  // Only a missing entry leads to the second search; an error such as EACCES is returned as it is.
  if (error == ENOENT && shortName != part)
    error = FindSpelling(directory, shortName, entry);
  return error;
}

// The current directory without a trailing "/", so that the root is "".
bool StartDirectory(std::string_view name, std::string& directory) {
  if (!name.empty() && (name[0] == '\\' || name[0] == '/')) {
    directory.clear();
    return true;
  }
  std::vector<char> buffer(4096);
  // ERANGE means the buffer is too small, so it doubles from 4096 until the path fits. With any
  // other error, errno is left for the caller to record.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  directory = buffer.data();
  if (directory == "/") directory.clear();
  return true;
}

// Stops the search at `stop` with `errorNumber`; returns the number.
int StopAt(NameResolution& found, NameStop stop, int errorNumber,
           std::string path = {}) {
  found.stop = stop;
  found.errorNumber = errorNumber;
  found.path = std::move(path);
  return errorNumber;
}

// For failures that come with a system error: keeps the raw number in `found` and derives the
// program's error from the opening column of the table.
int Refused(NameResolution& found, int systemError, std::string path) {
  found.systemError = systemError;
  return StopAt(found, NameStop::Refused, OpenErrorNumber(systemError),
                std::move(path));
}

// Follows `part` from `directory`; `last` is the file's own part.
int StepInto(std::string& directory, const std::string& part,
             text::TextEncoding encoding, bool last, NameResolution& found) {
  // On success `directory` has grown by the entry's stored spelling and the result is 0; otherwise
  // `found` says why the search stopped.
  std::string entry;
  int error = FindPart(directory, part, encoding, entry);
  if (IsNotThere(error)) {
    found.folder = directory;
    found.part = part;
    found.lastPart = last;
    return StopAt(found, NameStop::NoEntry,
                  last ? console::kFileNotFound : console::kPathNotFound);
  }
  if (error != 0) return Refused(found, error, directory + "/" + part);
  directory += "/" + entry;
  struct stat info;
  // stat follows links, so a link to a folder or to a regular file passes the checks below as its
  // target would.
  if (stat(directory.c_str(), &info) != 0) {
    if (!IsNotThere(errno)) return Refused(found, errno, directory);
    // A link to nothing.
    found.systemError = errno;
    return StopAt(found, NameStop::Refused,
                  last ? console::kFileNotFound : console::kPathNotFound,
                  directory);
  }
  if (!last && !S_ISDIR(info.st_mode)) {
    return StopAt(found, NameStop::NotAFolder, console::kPathNotFound,
                  directory);
  }
  // Only regular files: a FIFO or a device could keep the program waiting.
  if (last && S_ISDIR(info.st_mode)) {
    return StopAt(found, NameStop::IsAFolder, console::kPathFileAccessError,
                  directory);
  }
  if (last && !S_ISREG(info.st_mode)) {
    return StopAt(found, NameStop::NotAFile, console::kPathFileAccessError,
                  directory);
  }
  return 0;
}

}  // namespace

int ResolveDataFileName(std::string_view name, NameResolution& found,
                        text::TextEncoding encoding) {
  // Clears whatever an earlier search left, since each way of stopping sets only some of the
  // fields.
  found = NameResolution{};
  if (int error = CheckFileName(name)) {
    return StopAt(found, NameStop::BadName, error);
  }
  std::string upper = text::UpperCased(name);
  // A view into `upper`, which must stay unchanged while `rest` is used.
  std::string_view rest = upper;
  // This machine has one drive: a drive name adds nothing.
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::string directory;
  if (!StartDirectory(rest, directory)) {
    found.systemError = errno;
    return StopAt(found, NameStop::Refused, console::kPathNotFound, ".");
  }
  std::vector<std::string> parts = NameParts(rest);
  // A name that ends in a directory ("", ".", "SUB\..") names no file.
  if (parts.empty() || parts.back() == "." || parts.back() == "..") {
    return StopAt(found, NameStop::NoFile, console::kPathFileAccessError,
                  directory);
  }
  // From /home/u, the parts SUB, .. and A.DAT lead to /home/u/SUB, back to /home/u, then to
  // /home/u/A.DAT. SUB must exist even though the next part leaves it.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      // Above the root is the root.
      std::size_t slash = directory.rfind('/');
      // Cuts the last part off the text of the path, so after a link to a folder ".." returns to
      // the folder holding the link. "/home" becomes "", the root.
      directory.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    if (int error = StepInto(directory, parts[i], encoding,
                             i + 1 == parts.size(), found))
      return error;
  }
  found.path = directory;
  return 0;
}

// Returns a descriptor the caller must close, or -1 with the reason in `found`.
int OpenDataFileByName(std::string_view name, NameResolution& found,
                       text::TextEncoding encoding) {
  if (ResolveDataFileName(name, found, encoding) != 0) return -1;
  // Non-blocking, so that a FIFO swapped in after the check cannot hang the
  // open.
  int fd =
      open(found.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    Refused(found, errno, found.path);
    return -1;
  }
  struct stat info;
  // Checks the opened file itself, as the path may have come to name something else since it was
  // resolved. Setting the flags to 0 takes O_NONBLOCK off again, so later reads wait for data.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      fcntl(fd, F_SETFL, 0) != 0) {
    StopAt(found, NameStop::NotAFile, console::kPathFileAccessError,
           found.path);
    close(fd);
    return -1;
  }
  return fd;
}

std::string PathFromHere(const std::string& path) {
  std::string here;
  if (!StartDirectory("", here)) return path;
  // The added slash keeps /home/u from matching /home/user2/A.DAT; /home/u/SUB/A.DAT becomes
  // SUB/A.DAT.
  here += "/";
  if (path.starts_with(here) && path.size() > here.size()) {
    return path.substr(here.size());
  }
  return path.empty() ? "/" : path;
}

void CloseFileDescriptor(int fd) {
  // Accepts the -1 that OpenDataFileByName returns on failure.
  if (fd >= 0) close(fd);
}

int OpenErrorNumber(int systemError) {
  const SystemErrorRow* row = FindSystemError(systemError);
  return row ? row->onOpen : console::kFileNotFound;
}

int ReadErrorNumber(int systemError) {
  const SystemErrorRow* row = FindSystemError(systemError);
  return row ? row->onRead : console::kPathFileAccessError;
}

}  // namespace topics
