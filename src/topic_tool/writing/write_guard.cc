// Files compared as the system knows them (device and inode), and by the
// names the program would look them up by.
#include "topic_tool/writing/write_guard.h"

#include <cerrno>
#include <climits>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "text/code_page.h"
#include "topics/file_access.h"
#include "topics/file_names.h"

namespace topic_tool {
namespace {

// The same file to the program: one inode, or one name as the program
// looks names up (any letter case, 8.3) in one folder, whether or not it
// exists yet, since the program would take either for the other.
bool SameFile(const std::string& a, const std::string& b) {
  // An inode number is unique only within its device, so both are compared. If either file is
  // missing, stat fails and the names decide.
  struct stat first, second;
  if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
      first.st_dev == second.st_dev && first.st_ino == second.st_ino)
    return true;
  std::error_code ignored;
  // Resolves the part of the path that exists and keeps the rest, so a file still to be made can
  // be compared too.
  std::filesystem::path x = std::filesystem::weakly_canonical(a, ignored);
  std::filesystem::path y = std::filesystem::weakly_canonical(b, ignored);
  if (x.parent_path() != y.parent_path()) return false;
  // Only the file name is folded: birds.dat and BIRDS.DAT match in one folder, while the folders
  // themselves must be equal as spelled.
  auto lookup = [](const std::filesystem::path& p) {
    return topics::ShortName(text::UpperCased(p.filename().string()));
  };
  return lookup(x) == lookup(y);
}

std::string InFolder(const std::string& name) {
  return std::filesystem::current_path().string() + "/" + name;
}

}  // namespace

WriteGuard GuardFor(const TopicFolder& folder, int replacing,
                    std::vector<std::string> readPaths) {
  WriteGuard guard{.listPath = folder.listPath.empty()
                                   ? InFolder(kTopicListName)
                                   : folder.listPath,
                   .readPaths = std::move(readPaths)};
  for (std::size_t i = 0; i < folder.list.seconds.size(); ++i) {
    // Topics count from 1 and the list from 0, so replacing topic 3 skips entry 2, and 0 skips
    // none.
    if (static_cast<int>(i + 1) == replacing) continue;
    std::string file(folder.list.seconds[i].Text());
    topics::NameResolution found;
    bool there = topics::ResolveDataFileName(file, found) == 0;
    // A listed file that is not found still gets a path, so that a new file cannot take a name the
    // list already uses. Both vectors grow together, since RefusedWrite looks up the name by the
    // path's index.
    guard.listedPaths.push_back(there ? found.path : InFolder(file));
    guard.listedNames.push_back(file);
  }
  return guard;
}

std::string RefusedWrite(const WriteGuard& guard, WriteRole role,
                         const std::string& path) {
  bool isList = SameFile(path, guard.listPath);
  if (role == WriteRole::TopicList && !isList)
    return path + " is not the topic list";
  if (role == WriteRole::TopicFile && isList)
    return "this is the topic list, which a topic file may never replace";
  // Both roles come through here, so the list too is refused if it is named as a topic's file or
  // is being read.
  for (std::size_t i = 0; i < guard.listedPaths.size(); ++i) {
    if (SameFile(path, guard.listedPaths[i])) {
      return "the topic list names this file (" + guard.listedNames[i] +
             ") for another topic; --replace replaces a topic";
    }
  }
  for (const std::string& read : guard.readPaths) {
    if (SameFile(path, read)) return "this is the file being read";
  }
  return "";
}

std::string FollowLinks(const std::string& path, std::string* said) {
  std::string at = path;
  // The bound ends a circle of links, which would otherwise be followed forever.
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    // readlink adds no closing NUL, so the text is built from the returned length. It fails on a
    // path that is no link or does not exist, which ends the walk.
    ssize_t length = readlink(at.c_str(), target, sizeof target - 1);
    if (length < 0) break;
    std::string next(target, static_cast<std::size_t>(length));
    // A relative target counts from the link's own folder: /a/b/link pointing to c.dat gives
    // /a/b/c.dat.
    if (!next.starts_with("/")) {
      std::size_t slash = at.find_last_of('/');
      if (slash != std::string::npos) next = at.substr(0, slash + 1) + next;
    }
    at = next;
  }
  // `said` is left untouched when no link was followed.
  if (at != path && said != nullptr) {
    struct stat info;
    bool there = stat(at.c_str(), &info) == 0;
    *said =
        there ? "a link: its target " + at + " is written"
              : "a link to " + at + ", which does not exist; it is made there";
  }
  return at;
}

}  // namespace topic_tool
