// `quillory-topic check`: every problem of a topic list and its topics, or
// of the files named, before they are drilled: what would stop the program,
// in its own words, and what it accepts but the author most likely did not
// mean.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct CheckOptions {
  // The files to check; none: DATLOC.DAT in the current folder and every
  // topic it names. A file named DATLOC.DAT is checked as a topic list.
  std::vector<std::string> files;
  bool quiet = false;  // the errors only, without the summary line
};

// Prints one line a problem, "FILE:LINE:COLUMN: error|warning: TEXT", then a
// summary line, to `out`. Fails when something would stop the program.
Exit Check(const CheckOptions& options, std::FILE* out);

}  // namespace topic_tool
