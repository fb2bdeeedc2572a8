// The current folder as the program sees it: its topic list, found and read
// by the program's own rules, and the topic file names taken in it.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {

inline constexpr const char* kTopicListName = "DATLOC.DAT";

// Holds the topic list for this process while it lives, so that two verbs
// writing one list at once take turns on it: the lock is on the folder the
// list really is in, its links followed, so that folders whose lists are
// links to one list take turns too. Under it, the temporaries that runs
// which ended left there and in the current folder are removed.
class FolderLock {
 public:
  FolderLock();
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  int RemovedTemporaries() const { return removed; }

 private:
  int fd = -1;
  int removed = 0;
};

// The folder the topic list of the current folder really is in (links
// followed to their end, also to a list not made yet), or "." when the
// links cannot be followed.
std::string ListRealFolder();

// A note of the temporaries `lock` removed, if any.
void ReportRemovedTemporaries(const FolderLock& lock, Diagnostics& diagnostics);

struct TopicFolder {
  bool hasList = false;
  std::string listPath;  // the list's path on disk, whether or not it exists
  std::string listName;  // as stored in the folder, for messages
  DataFileText list;
};

// Finds DATLOC.DAT as the program does (in any letter case) and reads it.
// False with an error when it cannot be read, and false with the list's
// failure (also in `diagnostics`, as check names it) when the field reader
// fails in it; false with an error too when its count makes no topic.
bool ReadTopicFolder(TopicFolder& folder, Diagnostics& diagnostics);

// The field reader's failure in a list as an error in `diagnostics`, in
// check's FILE:LINE:COLUMN form, for a verb that reads the list its own way.
void ReportListFailure(const topics::FileFailure& failure,
                       Diagnostics& diagnostics);

// The counted topic (from 1) whose file field names `fileName`, or 0.
int ListedTopic(const TopicFolder& folder, const std::string& fileName);

// The topics of `list` (from 0) that name one file by the program's name
// rules, in groups of two or more, each in list order.
std::vector<std::vector<std::size_t>> TopicsSharingFiles(
    const DataFileText& list);

// Whether a new topic file may not take `fileName`: a file of that name
// exists in any letter case, the topic list names it, or it is the list.
bool NameTaken(const TopicFolder& folder, const std::string& fileName);

// Line and column of byte `offset` of a data file's bytes, by the one rule
// of text/text_position.h, as the program names places in it.
void PlaceInBytes(std::string_view bytes, std::size_t offset, int& line,
                  int& column);

}  // namespace topic_tool
