// What an import decides before it writes: the topic's name and file, its
// place in the list, and the name in the list's encoding.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/import_verb.h"
#include "topic_tool/writing/field_writer.h"
#include "topic_tool/writing/write_guard.h"

namespace topic_tool {

// Everything an import decides before it writes.
struct Plan {
  std::string name;       // UTF-8
  std::string fileName;   // the file field of the new record
  std::string topicPath;  // where the topic file goes
  FieldForm nameForm;     // in the list's encoding
  bool listUtf8 = false;  // the list is (or will be) UTF-8
  int listedAs = 0;       // the topic that already names the file, or 0
  int replacing = 0;      // --replace: that topic, from 1
  WriteGuard guard{};
};

// The topic's name: --name, the deck's own, or the source's stem.
bool ChooseName(const ImportOptions& options, const Deck& deck, Plan& plan,
                Diagnostics& diagnostics);

// Reads the folder's list and plans the files; false with the errors
// reported.
bool PlanFiles(const ImportOptions& options, TopicFolder& folder, Plan& plan,
               Diagnostics& diagnostics);

// For a package's several decks, each topic's file planned as PlanFiles
// plans one, on one reading of the folder: the names chosen for those
// before it are taken too, and a new list is UTF-8 when any name needs it.
// REQUIRES: each plan's name chosen.
bool PlanDeckFiles(const ImportOptions& options, TopicFolder& folder,
                   std::vector<Plan>& plans, Diagnostics& diagnostics);

// A topic as the user names it: its letter, or its number past the menu.
std::string LetterOf(int topic);

}  // namespace topic_tool
