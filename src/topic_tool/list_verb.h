// `quillory-topic list`: the topics of the current folder's list as the
// menu shows them, then those past the 18th, which it does not, each with
// its file, its count of terms, its encoding and `ok` or its first problem.
#pragma once

#include <cstdio>

#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct ListOptions {
  bool tsv = false;  // one tab-separated line a topic, for scripts
};

Exit List(const ListOptions& options, std::FILE* out, std::FILE* err);

}  // namespace topic_tool
