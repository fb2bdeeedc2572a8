// Replacing a file so that a reader, or a crash at any moment, sees either
// the old file or the new one whole: the new bytes go to a temporary file in
// the same folder, are flushed to the disk, and are renamed over the old
// name; then the folder itself is flushed, so that the rename lasts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/temporary_files.h"
#include "topic_tool/writing/write_guard.h"

namespace topic_tool {

// A file written but not yet in place. Its temporary file goes with it
// unless it was committed, so that no failure leaves one behind.
struct PendingFile {
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  std::string target;     // the path the file will have (links followed)
  std::string linkNote;   // what following a link did, for a message
  std::string keptNote;   // what of the owner, group and mode was not kept
  std::string temporary;  // where it is until then; empty once committed
  int fd = -1;            // the temporary file, open until the commit
  int lockFd = -1;        // the same, holding its lock until it is gone
  int removedLeft = 0;    // temporaries of ended runs removed beside it
  off_t written = 0;      // bytes in it so far
  off_t started = 0;      // bytes the disk was told to start on
};

// Opens a temporary file beside `target` (a symbolic link followed to its
// end) with the mode, owner and group of the file it replaces where the user
// may set them (or the usual mode of a new file). False with the reason in
// `error`, also when `guard` refuses the write in `role` and when the links
// run in a loop.
bool StartPending(const WriteGuard& guard, WriteRole role,
                  const std::string& target, PendingFile& pending,
                  std::string* error);
// Adds bytes to a started file as they are made, and has the disk start on
// them a megabyte at a time rather than all at the flush.
bool AppendPending(PendingFile& pending, std::string_view bytes,
                   std::string* error);
// Empties a started file, to write it again.
bool RestartPending(PendingFile& pending, std::string* error);
// Whether the started file, read back whole, holds exactly `bytes`; false
// also where it cannot be read.
bool HoldsExactly(const PendingFile& pending, std::string_view bytes);
// Whether the last bytes appended, read back from the file into `room`,
// are `bytes`.
bool EndHolds(const PendingFile& pending, std::string_view bytes,
              std::vector<char>& room);

// The first two at once.
bool WritePending(const WriteGuard& guard, WriteRole role,
                  const std::string& target, std::string_view bytes,
                  PendingFile& pending, std::string* error);

// Flushes the temporary file to the disk, renames it to its target and
// flushes the folder. Nothing is renamed unless the flush succeeded.
bool CommitPending(PendingFile& pending, std::string* error);

// Removes the temporary file, if any.
void DiscardPending(PendingFile& pending);

// The link note and the temporaries removed beside it (notes) and what of
// the owner, group and mode could not be kept (a warning), as messages on
// `file`.
void ReportPendingNotes(const PendingFile& pending, const std::string& file,
                        Diagnostics& diagnostics);

// The folder part of `path` ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace topic_tool
