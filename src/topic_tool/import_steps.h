// The steps of an import that the import of a package's several decks takes
// too, one topic at a time, before it changes the list once for all.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/import_plan.h"
#include "topic_tool/import_verb.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/card_encoding.h"
#include "topics/file_bytes.h"
#include "topics/topic_list.h"

namespace topic_tool {

// Prints the messages and the line that nothing was written.
Exit Finish(Diagnostics& diagnostics, std::FILE* err);

// Prints only the reader's failure in a topic list, as the program tells
// only it.
Exit FinishAt(const topics::FileFailure& failure, std::FILE* err);

// A text of the list, in its encoding, as UTF-8.
std::string ListTextAsUtf8(const DataFileText& list, const std::string& text);

// Warns of the topics past those the menu shows.
void WarnHiddenTopics(const std::string& listName, const DataFileText& list,
                      Diagnostics& diagnostics);

// Reports what can only be a fault of the tool; returns false.
bool Bug(Diagnostics& diagnostics, const std::string& file,
         const std::string& what);
bool WriteFailed(Diagnostics& diagnostics, const std::string& error);

// Whether the program, given `fileName`, finds the file at `path`.
bool ResolvesTo(const std::string& fileName, const std::string& path);

// The cards encoded into a temporary file beside the topic's, each piece
// read back as it is written; false with the errors reported.
bool EncodeTopic(const Deck& deck, const SourceText& source,
                 const ImportOptions& options, const Plan& plan,
                 EncodedDeck& encoded, PendingFile& topic,
                 Diagnostics& diagnostics);

// The temporary file read back whole into `written` must read with the
// program's own reader as the cards; the cards' spans are let go of then.
// It is read into `room` (the deck's bytes, done with) where it fits.
bool CheckWritten(EncodedDeck& encoded, const Plan& plan,
                  const PendingFile& topic, DataFileText& written,
                  Diagnostics& diagnostics, topics::FileBytes room = {});

// Warns of a listed topic whose file holds exactly `written`.
void WarnSameCards(const TopicFolder& folder, const Plan& plan,
                   std::string_view written, Diagnostics& diagnostics);

// "topic A", or "topic 19 (past the menu)".
std::string TopicLabel(int topic);

// The encoding of the cards written, as the summary gives it.
std::string EncodingText(const EncodedDeck& encoded);

}  // namespace topic_tool
