// `quillory-topic import`: a deck from a spreadsheet or another flash-card
// program becomes a topic file in the current folder and a new record of
// its topic list.
#pragma once

#include <cstdio>
#include <string>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/writing/card_encoding.h"

namespace topic_tool {

struct ImportOptions {
  std::string source;
  std::string name;  // the topic's name; empty: from the source
  std::string file;  // the topic file; empty: made from the name
  DeckRequest deck{};
  Encoding encoding = Encoding::Auto;
  bool force = false;   // an existing topic file may be replaced
  std::string replace;  // the topic (letter, name or file) written over
};

// Imports into the current folder. Messages go to `err`, the closing line
// to `out`. Fails when nothing was written.
Exit Import(const ImportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace topic_tool
