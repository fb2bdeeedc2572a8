// A package's decks imported together: each deck's topic is planned,
// encoded beside its file and read back as the single import does it; then
// the files are renamed into place and the list, with all of them added,
// after them. A file placed before a later step failed is taken away again.
#include "topic_tool/import_decks.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include <unistd.h>

#include "topic_tool/check/rule_set.h"
#include "topic_tool/import_plan.h"
#include "topic_tool/import_steps.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/data_format.h"

namespace topic_tool {
namespace {

// A topic on its way: its cards as encoded, and its file to the side.
struct TopicWrite {
  // Needed after the deck's own cards are dropped: CheckWritten compares the file with it, and the
  // summary names its encoding.
  EncodedDeck encoded;
  // Stays beside its target until PlaceFiles commits it.
  PendingFile file;
  // Counted from the file as read back, not from the deck, so the summary tells what was really
  // written.
  int cards = 0;
};

// Joins the names for a message, in the order of the package: "Birds, Trees".
std::string DeckNames(const std::vector<Deck>& decks) {
  std::string names;
  for (const Deck& deck : decks)
    names += (names.empty() ? "" : ", ") + deck.deckName;
  return names;
}

// --name, --file and --replace each name one topic.
bool RefuseOneTopicOptions(const ImportOptions& options,
                           const SourceText& source,
                           const std::vector<Deck>& decks,
                           Diagnostics& diagnostics) {
  // Only the first option found is named, in the order name, file, replace, even when several were
  // given.
  const char* option = !options.name.empty()      ? "--name"
                       : !options.file.empty()    ? "--file"
                       : !options.replace.empty() ? "--replace"
                                                  : nullptr;
  if (option == nullptr) return true;
  Report(diagnostics,
         {.file = source.name,
          .level = Level::Error,
          .text = std::string(option) +
                  " names one topic, and the package holds " +
                  std::to_string(decks.size()) + " decks (" + DeckNames(decks) +
                  "); choose one with --deck NAME, or leave out " + option +
                  " to import each as a topic of its own"});
  return false;
}

// Each deck's cards counted and its topic named; every deck's problems are
// told before the import stops.
bool CheckDecks(const ImportOptions& options, const SourceText& source,
                const std::vector<Deck>& decks, std::vector<Plan>& plans,
                Diagnostics& diagnostics) {
  // From here on the plan, the deck and later the write of one topic share an index; every step
  // below relies on it.
  plans.resize(decks.size());
  bool ok = true;
  for (std::size_t i = 0; i < decks.size(); ++i) {
    // The count is compared, not just the result, since a deck may fit and still draw a warning
    // that needs its deck named.
    int told = diagnostics.errors + diagnostics.warnings;
    bool fits = CardCountFits(decks[i], source, diagnostics);
    // The messages of the card count name the package, not the deck.
    if (diagnostics.errors + diagnostics.warnings > told) {
      Report(diagnostics, {.file = source.name,
                           .level = Level::Note,
                           .text = "that is the deck " + decks[i].deckName});
    }
    // ChooseName stands first so that it runs for every deck. After `fits` or `ok` the && would
    // skip it once something had failed, and the problems of later names would go untold.
    ok = ChooseName(options, decks[i], plans[i], diagnostics) && fits && ok;
  }
  return ok;
}

// Each topic encoded beside its file and read back, with what check finds
// in it told (`untold` counts those not told one by one); the deck's room
// goes as soon as its cards are encoded.
bool WriteTopics(const ImportOptions& options, const SourceText& source,
                 std::vector<Deck>& decks, const std::vector<Plan>& plans,
                 const TopicFolder& folder, std::deque<TopicWrite>& writes,
                 int& untold, Diagnostics& diagnostics) {
  for (std::size_t i = 0; i < decks.size(); ++i) {
    // A deque grows at its end without moving what it holds, so a write stays where it was made
    // while later ones are added.
    TopicWrite& write = writes.emplace_back();
    if (!EncodeTopic(decks[i], source, options, plans[i], write.encoded,
                     write.file, diagnostics))
      return false;
    // Swapping with an empty object gives the memory back, where clear() could keep it. The deck
    // is empty from here on, so later steps must work from the plan and the write.
    std::vector<Card>().swap(decks[i].cards);
    TextStore().swap(decks[i].texts);
    DataFileText written;
    if (!CheckWritten(write.encoded, plans[i], write.file, written,
                      diagnostics))
      return false;
    write.cards = static_cast<int>(written.firsts.size());
    WarnSameCards(folder, plans[i], written.bytes, diagnostics);
    // Added up over all decks, since the last line of the summary counts these warnings too.
    untold += ReportTopicFindings(written, diagnostics);
  }
  return true;
}

// Compares record by record: the old ones first and unchanged, then the new ones in the order of
// the plans. With 2 topics before and 3 plans, `after` must hold 5: 0 and 1 as they were, 2 to 4
// new. The encoding flag must not change either.
bool SameListWithTopics(const DataFileText& before, const DataFileText& after,
                        const std::vector<Plan>& plans) {
  std::size_t kept = before.seconds.size();
  if (after.seconds.size() != kept + plans.size() || after.utf8 != before.utf8)
    return false;
  for (std::size_t i = 0; i < kept; ++i) {
    if (after.firsts[i].Text() != before.firsts[i].Text() ||
        after.seconds[i].Text() != before.seconds[i].Text())
      return false;
  }
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (after.firsts[kept + i].Text() != plans[i].nameForm.text ||
        after.seconds[kept + i].Text() != plans[i].fileName)
      return false;
  }
  return true;
}

// The list's new bytes with every topic added, and the list as the program
// will read them.
bool MakeList(const TopicFolder& folder, const std::vector<Plan>& plans,
              std::string& bytes, DataFileText& after,
              Diagnostics& diagnostics) {
  // All topics go into one edit of the list, so that the list file is replaced once and never
  // names only some of the decks. There must be at least one plan, as the first one gives the
  // encoding of a new list.
  std::vector<NewRecord> records;
  for (const Plan& plan : plans)
    records.push_back({.name = plan.nameForm, .file = FormOf(plan.fileName)});
  std::optional<std::string> edited =
      folder.hasList ? ListWithTopics(folder.list, records)
                     : NewTopicList(plans[0].listUtf8, records);
  // A list without a usable count can hold a negative number here, which would make the room too
  // large.
  int counted = folder.hasList ? std::max<int>(folder.list.count, 0) : 0;
  std::size_t room = static_cast<std::size_t>(topics::kMostRecords - counted);
  // Two failures share this message: a count that cannot be edited and a list that is too full.
  // With 32,766 topics counted there is room for 1, so a package of two decks is refused as a
  // whole.
  if (!edited || records.size() > room) {
    int line = 0, column = 0;
    // Both messages are about the count, so both point to where it starts.
    PlaceInBytes(folder.list.bytes, folder.list.countStart, line, column);
    Report(diagnostics,
           {.file = folder.listName,
            .line = line,
            .column = column,
            .level = Level::Error,
            .text = edited ? "the list has room for " + std::to_string(room) +
                                 " more topics of the 32,767 it can count"
                           : "the count of topics is not a plain number on "
                             "one line; write it as digits and import again"});
    return false;
  }
  bytes = std::move(*edited);
  // Reads the new bytes before anything is written. The name given here makes clear in a message
  // that the fault is not in the list on disk.
  after = ReadDataFile(bytes, folder.listName + " (as the tool would write it)",
                       {.kind = DataKind::List, .countMakesTable = false});
  // No message is reported here; ImportDecks finds the failure in `after` and ends with it.
  if (after.failure) return false;
  // Stands for the old list when there is none: no records, and the encoding the new list was made
  // in, so that the comparison of the two flags holds.
  DataFileText none{.utf8 = plans[0].listUtf8};
  if (!SameListWithTopics(folder.hasList ? folder.list : none, after, plans))
    return Bug(diagnostics, folder.listName,
               "the new topic list does not read back as the old one and the "
               "new topics");
  return true;
}

// The topic files renamed into place, then the list that names them; what
// was placed goes again when a later step fails.
bool PlaceFiles(const TopicFolder& folder, const std::vector<Plan>& plans,
                std::deque<TopicWrite>& writes, const std::string& bytes,
                Diagnostics& diagnostics) {
  // The list is written to the side before any topic is renamed, so a failure in writing it leaves
  // nothing to take away.
  PendingFile list;
  std::string error;
  if (!WritePending(plans[0].guard, WriteRole::TopicList, folder.listPath,
                    bytes, list, &error))
    return WriteFailed(diagnostics, error);
  ReportPendingNotes(list, folder.listName, diagnostics);
  std::vector<std::string> placed;
  // Takes away only what this call has put in place; files not yet committed are not in `placed`.
  auto undo = [&] {
    for (const std::string& path : placed) unlink(path.c_str());
  };
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!CommitPending(writes[i].file, &error)) {
      undo();
      return WriteFailed(diagnostics, error);
    }
    // Noted before the name is tried, so that a file the program would not find is taken away with
    // the others.
    placed.push_back(writes[i].file.target);
    if (!ResolvesTo(plans[i].fileName, plans[i].topicPath)) {
      undo();
      Report(diagnostics,
             {.file = plans[i].fileName,
              .level = Level::Error,
              .text = "the program would not find the file just written by "
                      "this name; no topic was added and the list was left "
                      "as it was"});
      return false;
    }
  }
  // The list goes last: until this rename the old list is in force and names none of the new
  // files, so a stop before it never leaves a list that points to a missing topic.
  if (CommitPending(list, &error)) return true;
  undo();
  return WriteFailed(diagnostics, error);
}

void PrintSummaries(const SourceText& source, const TopicFolder& folder,
                    const std::vector<Plan>& plans,
                    const std::deque<TopicWrite>& writes,
                    const DataFileText& after, const Diagnostics& diagnostics,
                    int untold, std::FILE* out) {
  // The new topics are the last ones in the list, counted from 1: with 7 topics after the import,
  // 3 of them new, the first new one is 5.
  int first = static_cast<int>(after.seconds.size() - plans.size()) + 1;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    std::fprintf(
        out, "quillory-topic: %s written to %s (%s), %s \"%s\" of %s\n",
        CountText(writes[i].cards, "card", "cards").c_str(),
        plans[i].fileName.c_str(), EncodingText(writes[i].encoded).c_str(),
        TopicLabel(first + static_cast<int>(i)).c_str(),
        ListTextAsUtf8(after, plans[i].nameForm.text).c_str(),
        folder.listName.c_str());
  }
  // Warnings that were only counted, in `untold`, are added to those told, so the figure can be
  // higher than the number of messages above it.
  std::fprintf(
      out, "quillory-topic: %s added to %s, one for each deck of %s; %s\n",
      CountText(static_cast<int>(plans.size()), "topic", "topics").c_str(),
      folder.listName.c_str(), source.name.c_str(),
      CountText(diagnostics.warnings + untold, "warning", "warnings").c_str());
}

}  // namespace

Exit ImportDecks(const ImportOptions& options, const SourceText& source,
                 std::vector<Deck>& decks, Diagnostics& diagnostics,
                 std::FILE* out, std::FILE* err) {
  std::vector<Plan> plans;
  // Options and names are settled before the lock is taken, so an import refused here has not
  // touched the folder.
  if (!RefuseOneTopicOptions(options, source, decks, diagnostics) ||
      !CheckDecks(options, source, decks, plans, diagnostics))
    return Finish(diagnostics, err);
  // Lives until the return, so that the list read while planning is still the one replaced at the
  // end.
  FolderLock lock;
  ReportRemovedTemporaries(lock, diagnostics);
  TopicFolder folder;
  DataFileText after;
  std::deque<TopicWrite> writes;
  std::string bytes;
  int untold = 0;
  // The order matters: each step uses what the one before filled in, and the first failure skips
  // the rest. PlaceFiles, the only step that renames files, comes after all topics and the list
  // have been read back.
  bool done = PlanDeckFiles(options, folder, plans, diagnostics) &&
              WriteTopics(options, source, decks, plans, folder, writes, untold,
                          diagnostics) &&
              MakeList(folder, plans, bytes, after, diagnostics) &&
              PlaceFiles(folder, plans, writes, bytes, diagnostics);
  if (!done) {
    // A data file that could not be read carries its failure in itself, not in the diagnostics, so
    // the old list and then the new one are asked first.
    if (folder.list.failure) return FinishAt(folder.list.failure, err);
    if (after.failure) return FinishAt(after.failure, err);
    return Finish(diagnostics, err);
  }
  // Comes before the messages are printed and the summary counted, so that its warnings appear in
  // both.
  WarnHiddenTopics(folder.listName, after, diagnostics);
  PrintMessages(diagnostics, err);
  PrintSummaries(source, folder, plans, writes, after, diagnostics, untold,
                 out);
  return Exit::Done;
}

}  // namespace topic_tool
