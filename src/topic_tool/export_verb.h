// `quillory-topic export`: a topic's cards as UTF-8 tab-separated text or
// CSV on standard output, for a spreadsheet or another program, written so
// that `import` gives back the very same texts.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

struct ExportOptions {
  // A topic file name as the topic list gives it, or a topic's letter or
  // name in the current folder's topic list.
  std::string topic;
  Format format = Format::Tsv;
  // The marker line first, so that an import takes every text exactly as
  // written (blanks at its ends, line breaks).
  bool exact = false;
};

Exit Export(const ExportOptions& options, std::FILE* out, std::FILE* err);

// The export of these UTF-8 texts: one record a card, after the marker line
// when `exact`.
std::string ExportText(Format format, const std::vector<std::string>& terms,
                       const std::vector<std::string>& definitions, bool exact);

}  // namespace topic_tool
