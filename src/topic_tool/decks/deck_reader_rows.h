// The rows of a tab- or comma-separated deck as its cards are made from
// them, and which of the first rows are not cards: the export marker, a
// header row named, known or looking unlike the rest.
#pragma once

#include <cstddef>
#include <vector>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/decks/delimited_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

// The records as the cards are made from them: those the header rules look
// at are read ahead and kept; the rest pass through one room, one at a time.
struct RecordStream {
  RecordCursor cursor;
  std::vector<SourceRecord> ahead{};  // records 0, 1, ... as far as read ahead
  SourceRecord current{};
  std::size_t count = 0;  // records read
};

// Record `r` (from 0), read ahead to it; null past the last. REQUIRES: no
// record was read past those read ahead.
const SourceRecord* Ahead(RecordStream& records, std::size_t r);

// Record `r`, the one after the record asked for before: one read ahead, or
// else the next, which stays until the next call; null past the last.
const SourceRecord* RecordAt(RecordStream& records, std::size_t r);

// The first record that may be a card, read ahead to it: after the export
// marker (`deck` is then exact), or after a header row named or detected.
std::size_t FirstCardRecord(const SourceText& source,
                            const DeckRequest& request, RecordStream& records,
                            Deck& deck, Diagnostics& diagnostics);

}  // namespace topic_tool
