// Replacing a file so that a reader, or a crash at any moment, sees either
// the old file or the new one whole: the new bytes go to a temporary file in
// the same folder, are flushed to the disk, and are renamed over the old
// name; then the folder itself is flushed, so that the rename lasts.
#pragma once

#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

namespace topic_tool {

// A file written but not yet in place. Its temporary file goes with it
// unless it was committed, so that no failure leaves one behind.
struct PendingFile {
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  std::string target;     // the path the file will have
  std::string temporary;  // where it is until then; empty once committed
  int fd = -1;            // the temporary file, open until the commit
  std::thread flushing;   // its fsync, while the caller goes on
  int flushError = 0;     // what the fsync met, once it has returned
};

// Writes `bytes` to a temporary file beside `target`, with the mode of the
// file it replaces (or the usual mode of a new file), and starts flushing it
// to the disk in the background, so that the disk's work goes on while the
// caller does its own (such as reading the file back). False with the
// system's reason in `error`.
bool WritePending(const std::string& target, std::string_view bytes,
                  PendingFile& pending, std::string* error);

// Waits until the temporary file is on the disk, renames it to its target
// and flushes the folder. Nothing is renamed unless the flush succeeded.
bool CommitPending(PendingFile& pending, std::string* error);

// Removes the temporary file, if any.
void DiscardPending(PendingFile& pending);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace topic_tool
