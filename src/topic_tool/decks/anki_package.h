// Anki's packages (.apkg, .colpkg): a zip holding an SQLite collection, in
// newer versions compressed with zstd, read from memory as a deck.
#pragma once

#include <string>
#include <string_view>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topics/file_bytes.h"

namespace topic_tool {

// The encoding a package's source says it is: its bytes are not a text.
inline constexpr std::string_view kPackageEncoding = "Anki package";

// The most bytes a collection may unpack to; a member that claims more is
// refused before anything is unpacked.
inline constexpr std::size_t kMaxCollectionBytes = std::size_t{512} << 20;

// Reads the file at `path`: a package (named .apkg or .colpkg) as its
// bytes, with no text; any other file as ReadSource does.
bool ReadSourceFile(const std::string& path, SourceText& source,
                    Diagnostics& diagnostics);

bool IsPackageSource(const SourceText& source);

// The collection's bytes from a package's: the newest collection it holds
// (collection.anki21b, unpacked with zstd, then .anki21, then .anki2).
// False, with the error naming the package, when there is none to read.
bool UnpackCollection(const SourceText& source, topics::FileBytes& collection,
                      Diagnostics& diagnostics);

// The cards of a package's collection: each note one card (a cloze note one
// for each deletion), of the deck --deck names or the only one with notes.
// Without --deck, a package of several decks is read into
// request.severalDecks where it is given, one deck for each, in the order
// of their names; without it, that is an error.
bool ReadPackageDeck(const SourceText& source, const DeckRequest& request,
                     Deck& deck, Diagnostics& diagnostics);

// A note field's text, cleaned as the Anki text import cleans a field of
// HTML; a field that holds no markup, entity, control character, run of
// blanks or sound reference is only trimmed, as the HTML parser would
// leave it.
std::string PackageFieldText(std::string_view field);
bool IsPlainField(std::string_view field);

}  // namespace topic_tool
