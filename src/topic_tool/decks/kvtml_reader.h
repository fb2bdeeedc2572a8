// Vocabulary files in KDE's XML (.kvtml) as cards: one identifier's texts
// as the terms and another's as the definitions, or, in a file of one
// identifier, each text with its comment.
#pragma once

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

// Whether `source` is read as a vocabulary file: --format kvtml, or no
// format named and a name ending in .kvtml or a text that opens as one.
bool IsKvtmlSource(const SourceText& source, const DeckRequest& request);

// Reads the cards of `source`, which must outlive `deck`. Problems go to
// `diagnostics`; false when one of them is an error.
bool ReadKvtmlDeck(const SourceText& source, const DeckRequest& request,
                   Deck& deck, Diagnostics& diagnostics);

}  // namespace topic_tool
