// Finding the topic list and the names in use beside it.
#include "topic_tool/files/topic_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page.h"
#include "text/text_position.h"
#include "topic_tool/files/temporary_files.h"
#include "topics/file_access.h"
#include "topics/file_names.h"

namespace topic_tool {
namespace {

// The parts of a name as the program looks them up: upper case, each cut to
// eight-plus-three, "." parts left out.
std::vector<std::string> LookupParts(const std::string& name) {
  // Two names mean one file when these lists are equal: "birdsongs.dat" and "BIRDSONGBOOK.DAT"
  // both come to BIRDSONG.DAT. Only "." is dropped; ".." stays a part and is not resolved.
  std::vector<std::string> parts;
  for (const std::string& part : topics::NameParts(text::UpperCased(name))) {
    if (part != ".") parts.push_back(topics::ShortName(part));
  }
  return parts;
}

// A count below 1 (0, a word, a negative number) makes the program list no
// topic: the records after it are no topics, whatever a verb would do.
bool CountsTopics(const TopicFolder& folder, Diagnostics& diagnostics) {
  if (folder.list.count >= 1) return true;
  int line = 0, column = 0;
  PlaceInBytes(folder.list.bytes, folder.list.countStart, line, column);
  std::string count = folder.list.countBytes;
  // Line ends go first, because the trimming below looks for blanks alone and a CR at the end
  // would shield the blanks before it: "  -3 \r\n" becomes "-3". For a field of blanks only, the
  // first erase empties the string, and the second then starts at npos + 1, which is 0.
  std::erase_if(count, [](char c) { return c == '\r' || c == '\n'; });
  count.erase(0, count.find_first_not_of(' '));
  count.erase(count.find_last_not_of(' ') + 1);
  Report(diagnostics,
         {.file = folder.listName,
          .line = line,
          .column = column,
          .level = Level::Error,
          .text = "the count of topics \"" + count + "\" reads as " +
                  std::to_string(folder.list.count) +
                  ", so the program lists no topic; the list is left "
                  "unchanged: write the number of its topics there"});
  return false;
}

}  // namespace

void ReportListFailure(const topics::FileFailure& failure,
                       Diagnostics& diagnostics) {
  // The message for the error number comes first, and the reader's detail follows after a colon
  // only when there is one.
  std::string text = console::ErrorMessage(failure.errorNumber);
  if (!failure.detail.what.empty()) text += ": " + failure.detail.what;
  // The place is already FILE:LINE:COLUMN, as the program's line gives it.
  Report(diagnostics,
         {.file = failure.detail.place.empty() ? std::string(kTopicListName)
                                               : failure.detail.place,
          .level = Level::Error,
          .text = text});
}

std::string ListRealFolder() {
  topics::NameResolution found;
  // When the name does not resolve, the plain name is still tried, so that a link whose target is
  // not made yet leads to the folder the list would be made in. That is also why the links are
  // followed by hand: canonical fails on a file that does not exist.
  std::string at = topics::ResolveDataFileName(kTopicListName, found) == 0
                       ? found.path
                       : std::string(kTopicListName);
  // Up to 40 links are followed; finding one more gives up. readlink fails on anything that is not
  // a link, which is the normal way out, with `at` naming the end of the chain.
  for (int hops = 0;; ++hops) {
    char target[PATH_MAX];
    ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    // A loop is the write's to name; the lock falls back to here.
    if (hops == 40) return ".";
    std::string next(target, static_cast<std::size_t>(length));
    // A relative target counts from the folder of its link, not from the current one:
    // "a/DATLOC.DAT" pointing to "../b/L.DAT" gives "a/../b/L.DAT". The ".." is left for canonical
    // below.
    if (!next.starts_with("/")) {
      std::size_t slash = at.find_last_of('/');
      if (slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    }
    at = next;
  }
  std::size_t slash = at.find_last_of('/');
  // A slash at 0 needs its own case, as cutting there would leave an empty name instead of the
  // root.
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : at.substr(0, slash);
  std::error_code ignored;
  std::filesystem::path real = std::filesystem::canonical(folder, ignored);
  return real.empty() ? "." : real.string();
}

FolderLock::FolderLock() {
  std::string folder;
  // The list may be turned to another while this waits for the lock:
  // then it is that one's lock that is wanted.
  for (int turns = 0; turns < 8; ++turns) {
    // Kept apart from `folder`, which may fall back to ".": the check after locking must compare
    // the list's place before and after the wait, not the folder that was opened.
    std::string wanted = ListRealFolder();
    folder = wanted;
    // O_CLOEXEC matters for the lock: a flock belongs to the open file description, so a program
    // started from here that inherited it could hold the lock on after this process closed its
    // own.
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A list's folder this user may not read is locked here instead.
    if (fd < 0) {
      folder = ".";
      fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    // A folder that cannot be locked (some network file systems) is used
    // without the lock.
    if (fd < 0) break;
    // Waits until the lock is free; a signal that breaks the wait only starts it again.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // The eighth turn keeps what it has, so a list that keeps moving cannot hold this loop
    // forever. Earlier turns give the lock back before trying the new folder.
    if (turns == 7 || ListRealFolder() == wanted) break;
    close(fd);
    fd = -1;
  }
  removed = RemoveLeftTemporaries(folder);
  std::error_code ignored;
  // Compares the folders themselves, not their spelling, so one folder is not swept twice. An
  // error counts as different, and the current folder is then swept as well.
  if (!std::filesystem::equivalent(folder, ".", ignored))
    removed += RemoveLeftTemporaries(".");
}

FolderLock::~FolderLock() {
  // Closing gives the lock up. A negative fd means that no folder could be opened.
  if (fd >= 0) close(fd);
}

void ReportRemovedTemporaries(const FolderLock& lock,
                              Diagnostics& diagnostics) {
  // The number is the sum over both folders swept, so the note names no single place.
  int removed = lock.RemovedTemporaries();
  if (removed == 0) return;
  Report(
      diagnostics,
      {.level = Level::Note,
       .text = "removed " +
               CountText(removed, "temporary file", "temporary files") + " (" +
               kTemporaryPrefix + "*) that a stopped run left behind"});
}

bool ReadTopicFolder(TopicFolder& folder, Diagnostics& diagnostics) {
  topics::NameResolution found;
  int error = topics::ResolveDataFileName(kTopicListName, found);
  const std::string& path = found.path;
  folder.listName = kTopicListName;
  struct stat link;
  // The order matters: lstat looks at the link itself, stat then follows it, and errno is read
  // straight after that failure. A link to a missing file fails with another error and goes on as
  // a list not made yet.
  if (error == console::kFileNotFound && lstat(kTopicListName, &link) == 0 &&
      S_ISLNK(link.st_mode) && stat(kTopicListName, &link) != 0 &&
      errno == ELOOP) {
    Report(diagnostics, {.file = kTopicListName,
                         .level = Level::Error,
                         .text = "its symbolic links run in a loop (ELOOP)"});
    return false;
  }
  if (error == console::kFileNotFound) {
    // No list is no error: the result is true with hasList false, and listPath says where a new
    // one would go. Callers have to look at hasList before they use the list.
    folder.listPath =
        std::filesystem::current_path().string() + "/" + kTopicListName;
    return true;
  }
  if (error != 0) {
    Report(diagnostics, {.file = kTopicListName,
                         .level = Level::Error,
                         .text = console::ErrorMessage(error)});
    return false;
  }
  // A list that is a link is replaced where it points.
  std::error_code ignored;
  std::filesystem::path real = std::filesystem::canonical(path, ignored);
  folder.listPath = real.empty() ? path : real.string();
  // Taken from the name found in the folder, not from the link's target, so that messages name the
  // entry the user sees there.
  folder.listName = std::filesystem::path(path).filename().string();
  topics::FileBytes bytes;
  std::string why;
  if (!ReadWholeFile(folder.listPath, bytes, why)) {
    Report(diagnostics,
           {.file = folder.listName, .level = Level::Error, .text = why});
    return false;
  }
  folder.list =
      ReadDataFile(std::string(bytes.View()), folder.listName,
                   {.kind = DataKind::List, .countMakesTable = false});
  // Set before the failure and the count are judged, so it is also true when this returns false
  // for a list that was found but is of no use.
  folder.hasList = true;
  if (folder.list.failure) {
    ReportListFailure(folder.list.failure, diagnostics);
    return false;
  }
  return CountsTopics(folder, diagnostics);
}

int ListedTopic(const TopicFolder& folder, const std::string& fileName) {
  std::vector<std::string> wanted = LookupParts(fileName);
  // The first match wins when several topics name the file. With BIRDS.DAT and then FISH.DAT
  // listed, "fish.dat" gives 2.
  for (std::size_t i = 0; i < folder.list.seconds.size(); ++i) {
    if (LookupParts(std::string(folder.list.seconds[i].Text())) == wanted)
      return static_cast<int>(i + 1);
  }
  return 0;
}

std::vector<std::vector<std::size_t>> TopicsSharingFiles(
    const DataFileText& list) {
  // The two vectors run in step: files[k] is the name that the topics in groups[k] share. For
  // A.DAT, B.DAT, a.dat the groups become {0, 2} and {1}, and the last step leaves {0, 2}.
  std::vector<std::vector<std::string>> files;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    std::vector<std::string> parts =
        LookupParts(std::string(list.seconds[i].Text()));
    auto same = std::find(files.begin(), files.end(), parts);
    if (same == files.end()) {
      files.push_back(std::move(parts));
      groups.push_back({i});
    } else {
      groups[static_cast<std::size_t>(same - files.begin())].push_back(i);
    }
  }
  // Done only after the loop, since dropping a group earlier would put the two vectors out of
  // step.
  std::erase_if(groups, [](const auto& group) { return group.size() < 2; });
  return groups;
}

bool NameTaken(const TopicFolder& folder, const std::string& fileName) {
  // The list's own name is taken even while no list exists.
  if (LookupParts(fileName) == LookupParts(kTopicListName)) return true;
  topics::NameResolution found;
  // Only a clear "not found" leaves the name free; any other error counts as taken. The list is
  // asked last, for a topic whose file is not on disk.
  if (topics::ResolveDataFileName(fileName, found) != console::kFileNotFound)
    return true;
  return ListedTopic(folder, fileName) != 0;
}

void PlaceInBytes(std::string_view bytes, std::size_t offset, int& line,
                  int& column) {
  // The offset counts from the start of the whole file, so `bytes` must be all of it and not a
  // part.
  text::TextPosition at = text::PositionInDataFile(bytes, offset);
  line = at.line;
  column = at.column;
}

}  // namespace topic_tool
