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

namespace topic_tool {

inline constexpr std::size_t kWholeFile = SIZE_MAX;

struct Finding {
  std::size_t offset = kWholeFile;  // the byte it is about, or kWholeFile
  Level level = Level::Warning;
  std::string text;
};

// A text field as the program reads it, and where it stands: `start` is its
// first byte that is neither a blank nor a NUL (the opening quotation mark
// of a quoted one), `end` the reader's offset after it and its separator.
struct PlacedText {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
};

// The fields of a data file that the program reads, in file order: the
// count, then the counted records of two texts each.
struct FileFields {
  bool utf8 = false;  // the file starts with the UTF-8 mark
  std::size_t countStart = 0;
  int count = 0;
  std::vector<PlacedText> firsts;   // the terms, or the topic names
  std::vector<PlacedText> seconds;  // the definitions, or the file names
  // Where the reader stood after the last counted record, and whether it
  // had met the end of the data there.
  std::size_t end = 0;
  bool endMet = false;
};

// Lines ended with LF alone (outside quoted fields, where a line break is
// part of the text): the field reader runs such lines together.
void CheckLineEnds(std::string_view bytes, const FileFields& fields,
                   std::vector<Finding>& findings);

// A file that is UTF-8 without the mark (shown as code page 437 glyphs), or
// has the mark but bytes that are not UTF-8 (a code page 437 file that the
// mark turns into a UTF-8 one).
void CheckEncoding(std::string_view bytes, bool utf8,
                   std::vector<Finding>& findings);

// Fields after the last counted record: the count is smaller than the
// records. `records` names them ("terms", "topics").
void CheckUncounted(std::string_view bytes, const FileFields& fields,
                    const char* records, std::vector<Finding>& findings);

// A topic of fewer than four terms.
void CheckTermCount(const FileFields& fields, std::vector<Finding>& findings);

// The texts of a topic file: empty texts and blank lines among the records,
// a term twice, two terms with one definition, and control bytes that move
// the cursor or clear the screen.
void CheckTopicTexts(std::string_view bytes, const FileFields& fields,
                     std::vector<Finding>& findings);

// The records of a topic list: names longer than a menu line, control
// bytes, and the topics past the 18th, which the menu does not show.
void CheckListTexts(std::string_view bytes, const FileFields& fields,
                    std::vector<Finding>& findings);

}  // namespace topic_tool
