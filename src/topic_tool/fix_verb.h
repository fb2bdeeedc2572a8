// `quillory-topic fix`: mends what `check` warns about where there is one
// sound repair, and keeps every other byte: lines ended with LF alone get
// CR LF, a UTF-8 file without the byte-order mark gets it, and a count that
// disagrees with the records that follow it is set to them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct FixOptions {
  // The files to mend; none: DATLOC.DAT in the current folder and every
  // topic it names. A file named DATLOC.DAT is mended as a topic list.
  std::vector<std::string> files;
  bool dryRun = false;  // say each change, write nothing
};

Exit Fix(const FixOptions& options, std::FILE* out, std::FILE* err);

// One change, placed at its line of the file (from 1).
struct Mend {
  int line = 0;
  int lastLine = 0;  // the same as `line` for a change on one line
  std::string text{};
};

// The bytes of a data file with every mend made, and the mends in file
// order.
std::string MendedBytes(std::string_view bytes, bool list,
                        std::vector<Mend>& mends);

}  // namespace topic_tool
