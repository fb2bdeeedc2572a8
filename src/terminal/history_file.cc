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
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/answer_log.h"

namespace terminal {
namespace {

constexpr std::string_view kHeader =
    "time\tfolder\ttopic\tterm\ttries\tseconds\n";

class HistoryFile : public console::AnswerLog {
 public:
  HistoryFile(std::string path, std::string folder)
      : path(std::move(path)), folder(std::move(folder)) {}
  ~HistoryFile() override {
    if (fd >= 0) close(fd);
  }

  const std::string& Folder() const override { return folder; }

  void Append(std::string_view row) override {
    if (!error.empty()) {
      ++lostRows;
      return;
    }
    if (fd < 0 && !Open()) {
      ++lostRows;
      return;
    }
    if (!WriteWhole(row)) ++lostRows;
  }

  std::string path;
  std::string folder;
  std::string error;  // why writing stopped; empty while it goes on
  int lostRows = 0;

 private:
  // Non-blocking, so that a FIFO with no reader is a failure, not a wait.
  bool Open() {
    fd = open(path.c_str(),
              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
              0644);
    if (fd < 0) {
      error = std::strerror(errno);
      return false;
    }
    struct stat status = {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == 0) {
      return WriteWhole(kHeader);
    }
    return true;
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

void StartHistory() {
  std::string path = Environment("QUILLORY_HISTORY");
  if (path.empty()) {
    path = DefaultHistoryPath();
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) return;
  }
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
