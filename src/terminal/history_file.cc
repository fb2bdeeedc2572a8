// The history file: opened for appending at its first row, each row one
// write, so that a kill never leaves half a row between two whole ones. A
// failure stops the writing (nothing more is tried, so the drill never
// waits on a broken disk) and is told once, at the end.
#include "terminal/history_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/answer_log.h"

namespace terminal {
namespace {

class HistoryFile : public console::AnswerLog {
 public:
  HistoryFile(std::string path, std::string folder)
      : path(std::move(path)), folder(std::move(folder)) {}
  ~HistoryFile() override {
    if (fd >= 0) close(fd);
  }

  const std::string& Folder() const override { return folder; }

  void Append(std::string_view row) override {
    if (error.empty() && fd < 0) Open();
    if (error.empty()) StillTheFile();
    if (!error.empty() || !WriteWhole(row)) ++lostRows;
  }

  std::string path;
  std::string folder;
  std::string error;  // why writing stopped; empty while it goes on
  int lostRows = 0;

 private:
  // A new history starts with its header. It is written into a file of its
  // own and linked into place, so that two programs starting one history at
  // once write one header: the one whose link fails appends to the other's.
  void Create() {
    std::string fresh = path + ".new." + std::to_string(getpid());
    int made = open(fresh.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (made < 0) return;  // the folder's fault shows at the open below
    bool whole = write(made, console::kHistoryHeader.data(),
                       console::kHistoryHeader.size()) ==
                 static_cast<ssize_t>(console::kHistoryHeader.size());
    close(made);
    // A file system without links takes the header the plain way below.
    if (whole) link(fresh.c_str(), path.c_str());
    unlink(fresh.c_str());
  }

  // Non-blocking, so that a FIFO with no reader is a failure, not a wait.
  void Open() {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0 && errno == ENOENT) Create();
    fd = open(path.c_str(),
              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
              0644);
    if (fd < 0 || fstat(fd, &opened) != 0) {
      error = std::strerror(errno);
      return;
    }
    if (!S_ISREG(opened.st_mode)) return;
    if (opened.st_size == 0) {
      WriteWhole(console::kHistoryHeader);
    } else if (!EndsWithLineEnd()) {
      // A full disk or a kill can leave a last row without its line end;
      // the next row must not be glued onto it.
      WriteWhole("\n");
    }
  }

  bool EndsWithLineEnd() {
    int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (reader < 0) return true;
    char last = '\n';
    bool read = pread(reader, &last, 1, opened.st_size - 1) == 1;
    close(reader);
    return !read || last == '\n';
  }

  // Rows written to a file that was deleted or replaced meanwhile would be
  // lost without a word: the writing stops instead, and the end says why.
  void StillTheFile() {
    struct stat now = {};
    struct stat named = {};
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode)) return;
    if (now.st_nlink == 0 || stat(path.c_str(), &named) != 0 ||
        named.st_ino != now.st_ino || named.st_dev != now.st_dev) {
      error = "it was removed or replaced while the program ran";
    }
  }

  bool WriteWhole(std::string_view bytes) {
    ssize_t wrote;
    do {
      wrote = write(fd, bytes.data(), bytes.size());
    } while (wrote < 0 && errno == EINTR);
    if (wrote == static_cast<ssize_t>(bytes.size())) return true;
    error = wrote < 0 ? std::strerror(errno) : "the disk took part of a row";
    return false;
  }

  int fd = -1;
  struct stat opened = {};
};

std::unique_ptr<HistoryFile> history;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string DefaultHistoryPath() {
  std::string state = Environment("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    state = Environment("HOME") + "/.local/state";
  }
  return state + "/quillory/history.tsv";
}

std::optional<std::string> EnabledHistory() {
  std::string path = Environment("QUILLORY_HISTORY");
  if (path.empty()) {
    path = DefaultHistoryPath();
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
  }
  return path;
}

void StartHistory() {
  std::optional<std::string> enabled = EnabledHistory();
  if (!enabled) return;
  std::string path = *enabled;
  std::string folder;
  if (char* here = getcwd(nullptr, 0)) {
    folder = here;
    std::free(here);
  }
  history = std::make_unique<HistoryFile>(path, folder);
  console::InstallAnswerLog(history.get());
}

void ReportHistory() {
  if (!history || history->error.empty()) return;
  std::fprintf(stderr,
               "quillory: the history %s could not be written (%d %s "
               "lost): %s\n",
               history->path.c_str(), history->lostRows,
               history->lostRows == 1 ? "row" : "rows", history->error.c_str());
  std::fflush(stderr);
}

}  // namespace terminal
