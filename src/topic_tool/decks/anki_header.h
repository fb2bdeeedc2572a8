// The header lines at the top of Anki's "Notes in Plain Text" export, such
// as "#separator:tab", "#html:true" and "#tags column:3".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

struct AnkiHeader {
  bool found = false;  // at least one header line
  char32_t separator = U'\t';
  bool html = false;
  // Columns (from 1) that hold Anki's own data, not a field of the note:
  // its guid, note type, deck and tags.
  std::vector<int> metaColumns;
  std::string deck;           // UTF-8
  std::size_t dataStart = 0;  // byte offset of the first line after it
};

// Reads the header lines at the start of `source`: lines that start with
// "#" and a key Anki writes, followed by a colon. A line with another key
// is the first record.
AnkiHeader ReadAnkiHeader(const SourceText& source, Diagnostics& diagnostics);

}  // namespace topic_tool
