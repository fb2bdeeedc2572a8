// The one check every write of the tool goes through: a topic file is never
// written over the topic list, over a topic the list names (but the one being
// replaced), or over a file the verb reads from; the list is written only as
// the list. A write that would do so is refused before anything is written.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/files/topic_folder.h"

namespace topic_tool {

enum class WriteRole { TopicList, TopicFile };

struct WriteGuard {
  std::string listPath{};  // where the list is or would be
  // The files of every listed topic but the one replaced, each as found by
  // the program's name rules (or as named, when it does not exist).
  std::vector<std::string> listedPaths{};
  std::vector<std::string> listedNames{};  // the same, as the list names them
  std::vector<std::string> readPaths{};    // files the verb reads
};

// `replacing` is the topic (from 1) whose file may be written, 0 for none.
WriteGuard GuardFor(const TopicFolder& folder, int replacing,
                    std::vector<std::string> readPaths);

// Why `path` (the file name `fileName` in the folder, or empty) must not be
// written in `role`; empty when it may.
std::string RefusedWrite(const WriteGuard& guard, WriteRole role,
                         const std::string& path);

// Where a write to `path` lands: the target of a symbolic link (followed to
// its end, also when the end does not exist yet), or `path` itself. `said`
// gets what was done, for a message, when a link was followed.
std::string FollowLinks(const std::string& path, std::string* said);

}  // namespace topic_tool
