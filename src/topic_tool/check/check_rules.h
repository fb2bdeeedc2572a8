// What `check` says about a data file beyond the field reader's failures:
// what the program accepts but the author most likely did not mean. Each
// rule looks at the file's bytes and at its fields as the program reads
// them, and gives its findings as byte offsets, which the caller turns into
// lines and columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {

inline constexpr std::size_t kWholeFile = SIZE_MAX;

struct Finding {
  std::size_t offset = kWholeFile;  // the byte it is about, or kWholeFile
  Level level = Level::Warning;
  std::string text;
};

// Lines ended with LF alone (outside quoted fields, where a line break is
// part of the text): the field reader runs such lines together.
void CheckLineEnds(std::string_view bytes, const DataFileText& fields,
                   std::vector<Finding>& findings);

// A file that is UTF-8 without the mark (shown as code page 437 glyphs), or
// has the mark but bytes that are not UTF-8 (a code page 437 file that the
// mark turns into a UTF-8 one).
void CheckEncoding(std::string_view bytes, bool utf8,
                   std::vector<Finding>& findings);

// Fields after the last counted record: the count is smaller than the
// records. `records` names them ("terms", "topics").
void CheckUncounted(std::string_view bytes, const DataFileText& fields,
                    const char* records, std::vector<Finding>& findings);

// A topic of fewer than four terms.
void CheckTermCount(const DataFileText& fields, std::vector<Finding>& findings);

// The texts of a topic file: empty texts and blank lines among the records,
// a term twice, two terms with one definition, and control bytes that move
// the cursor or clear the screen. True when a text holds a control byte.
bool CheckTopicTexts(std::string_view bytes, const DataFileText& fields,
                     std::vector<Finding>& findings);

// The records of a topic list: names longer than a menu line, control
// bytes, and the topics past the 18th, which the menu does not show.
void CheckListTexts(std::string_view bytes, const DataFileText& fields,
                    std::vector<Finding>& findings);

}  // namespace topic_tool
