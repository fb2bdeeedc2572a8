// Finding the topic list and the names in use beside it.
#include "topic_tool/files/topic_folder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page.h"
#include "text/text_position.h"
#include "topics/file_access.h"
#include "topics/file_names.h"

namespace topic_tool {
namespace {

// The parts of a name as the program looks them up: upper case, each cut to
// eight-plus-three, "." parts left out.
std::vector<std::string> LookupParts(const std::string& name) {
  std::vector<std::string> parts;
  for (const std::string& part : topics::NameParts(text::UpperCased(name))) {
    if (part != ".") parts.push_back(topics::ShortName(part));
  }
  return parts;
}

}  // namespace

FolderLock::FolderLock() {
  fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be locked (some network file systems) is used
  // without the lock.
  if (fd >= 0) flock(fd, LOCK_EX);
}

FolderLock::~FolderLock() {
  if (fd >= 0) close(fd);
}

bool ReadTopicFolder(TopicFolder& folder, Diagnostics& diagnostics) {
  topics::NameResolution found;
  int error = topics::ResolveDataFileName(kTopicListName, found);
  const std::string& path = found.path;
  folder.listName = kTopicListName;
  if (error == console::kFileNotFound) {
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
  folder.hasList = true;
  return !folder.list.failure;
}

int ListedTopic(const TopicFolder& folder, const std::string& fileName) {
  std::vector<std::string> wanted = LookupParts(fileName);
  for (std::size_t i = 0; i < folder.list.seconds.size(); ++i) {
    if (LookupParts(std::string(folder.list.seconds[i].Text())) == wanted)
      return static_cast<int>(i + 1);
  }
  return 0;
}

bool NameTaken(const TopicFolder& folder, const std::string& fileName) {
  if (LookupParts(fileName) == LookupParts(kTopicListName)) return true;
  topics::NameResolution found;
  if (topics::ResolveDataFileName(fileName, found) != console::kFileNotFound)
    return true;
  return ListedTopic(folder, fileName) != 0;
}

void PlaceInBytes(std::string_view bytes, std::size_t offset, int& line,
                  int& column) {
  text::TextPosition at = text::PositionInDataFile(bytes, offset);
  line = at.line;
  column = at.column;
}

}  // namespace topic_tool
