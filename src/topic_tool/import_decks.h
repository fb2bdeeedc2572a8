// The import of a package that holds several decks: each becomes a topic of
// its own, named after it, in one change of the topic list.
#pragma once

#include <cstdio>
#include <vector>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/import_verb.h"

namespace topic_tool {

// Every topic file is written and read back first, then the list once; a
// failure anywhere leaves the folder as it was.
// The decks' cards are let go of as they are written.
Exit ImportDecks(const ImportOptions& options, const SourceText& source,
                 std::vector<Deck>& decks, Diagnostics& diagnostics,
                 std::FILE* out, std::FILE* err);

}  // namespace topic_tool
