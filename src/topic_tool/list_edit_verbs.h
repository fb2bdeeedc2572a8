// `quillory-topic remove`, `rename` and `move`: the topic list's records
// taken out, renamed or put in another place, each through one atomic
// replacement of the list that keeps every byte it does not change.
#pragma once

#include <cstdio>
#include <string>

#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct ListEditOptions {
  std::string topic;        // a menu letter, a topic's name or its file name
  std::string value{};      // rename: the new name; move: the new place
  bool deleteFile = false;  // remove: the topic file goes too
};

Exit RemoveTopic(const ListEditOptions& options, std::FILE* out,
                 std::FILE* err);
Exit RenameTopic(const ListEditOptions& options, std::FILE* out,
                 std::FILE* err);
// The place is a menu letter (A to R) or a number from 1.
Exit MoveTopic(const ListEditOptions& options, std::FILE* out, std::FILE* err);

}  // namespace topic_tool
