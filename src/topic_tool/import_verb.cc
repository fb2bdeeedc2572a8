// The import in one pass: read and check everything first, encode the topic
// file to the side a piece at a time, each read back from the disk, read the
// whole file back with the program's reader, write the list to the side, and
// only then rename them into place, the topic file before the list that
// names it.
#include "topic_tool/import_verb.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "text/unicode_text.h"
#include "topic_tool/decks/anki_package.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/import_decks.h"
#include "topic_tool/import_plan.h"
#include "topic_tool/import_steps.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/read_back.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/data_format.h"
#include "topics/file_access.h"
#include "topics/file_bytes.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Larger than the source of the largest topic could be: every text of
// 32,767 cards at its longest, twice over for UTF-16.
constexpr std::uint64_t kMaxSourceBytes =
    std::uint64_t{4} * topics::kMostRecords * topics::kMaxFieldBytes +
    (1u << 20);

}  // namespace

int Finish(const Diagnostics& diagnostics, std::FILE* err) {
  PrintMessages(diagnostics, err);
  std::fprintf(err, "quillory-topic: no topic written (%s)\n",
               CountText(diagnostics.errors, "error", "errors").c_str());
  return 1;
}

namespace {

// Only a regular file of a size a deck can have: a device such as
// /dev/zero never ends, and a FIFO without a writer never starts.
bool CheckSourceFile(const std::string& path, Diagnostics& diagnostics) {
  struct stat info;
  std::string problem;
  if (stat(path.c_str(), &info) != 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    problem = S_ISDIR(info.st_mode) ? "a folder, not a deck"
              : S_ISFIFO(info.st_mode)
                  ? "a pipe, not a file; save the deck to a file and "
                    "import that"
                  : "a device, not a file; save the deck to a file and "
                    "import that";
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxSourceBytes) {
    problem = std::to_string(info.st_size) +
              " bytes, more than any deck a topic can hold (at most " +
              std::to_string(kMaxSourceBytes) + ")";
  }
  if (problem.empty()) return true;
  Report(diagnostics,
         {.file = path, .level = Level::Error, .text = std::move(problem)});
  return false;
}

}  // namespace

bool CheckCardCount(const Deck& deck, const SourceText& source,
                    Diagnostics& diagnostics) {
  if (!CardCountFits(deck, source, diagnostics)) return false;
  if (deck.cards.size() < static_cast<std::size_t>(kChoices)) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Warning,
            .text = FewChoicesText(static_cast<int>(deck.cards.size()), "card",
                                   "cards")});
  }
  return true;
}

std::string ListTextAsUtf8(const DataFileText& list, const std::string& text) {
  return list.utf8 ? text : text::Utf8OfCodePage(text);
}

// The menu shows the first 18 topics; name those it leaves out.
void WarnHiddenTopics(const std::string& listName, const DataFileText& list,
                      Diagnostics& diagnostics) {
  std::string hidden = HiddenTopicsText(list);
  if (hidden.empty()) return;
  int line = 0, column = 0;
  PlaceInBytes(list.bytes, list.firsts[topics::kMaxTopics].start, line, column);
  Report(diagnostics, {.file = listName,
                       .line = line,
                       .column = column,
                       .level = Level::Warning,
                       .text = hidden});
}

namespace {

bool SameListWithTopic(const DataFileText& before, const DataFileText& after,
                       const Plan& plan) {
  if (after.seconds.size() != before.seconds.size() + 1 ||
      after.utf8 != before.utf8)
    return false;
  for (std::size_t i = 0; i < before.seconds.size(); ++i) {
    if (after.firsts[i].Text() != before.firsts[i].Text() ||
        after.seconds[i].Text() != before.seconds[i].Text())
      return false;
  }
  return after.firsts.back().Text() == plan.nameForm.text &&
         after.seconds.back().Text() == plan.fileName;
}

}  // namespace

bool Bug(Diagnostics& diagnostics, const std::string& file,
         const std::string& what) {
  Report(
      diagnostics,
      {.file = file,
       .level = Level::Error,
       .text = what +
               "; this is a bug in quillory-topic, and nothing was changed"});
  return false;
}

bool WriteFailed(Diagnostics& diagnostics, const std::string& error) {
  Report(diagnostics, {.level = Level::Error, .text = error});
  return false;
}

namespace {

// The new topic list's bytes, and the list as the program will read them.
bool MakeNewList(const TopicFolder& folder, const Plan& plan,
                 std::string& bytes, DataFileText& after,
                 Diagnostics& diagnostics) {
  FieldForm file = FormOf(plan.fileName);
  if (!folder.hasList) {
    bytes = NewTopicList(plan.listUtf8, plan.nameForm, file);
  } else {
    std::optional<std::string> edited =
        ListWithTopic(folder.list, plan.nameForm, file);
    if (!edited || folder.list.count == topics::kMostRecords) {
      int line = 0, column = 0;
      PlaceInBytes(folder.list.bytes, folder.list.countStart, line, column);
      Report(
          diagnostics,
          {.file = folder.listName,
           .line = line,
           .column = column,
           .level = Level::Error,
           .text = edited ? "the list counts 32,767 topics, the most it can"
                          : "the count of topics is not a plain number on one "
                            "line; write it as digits and import again"});
      return false;
    }
    bytes = std::move(*edited);
  }
  after = ReadDataFile(bytes, folder.listName + " (as the tool would write it)",
                       {.kind = DataKind::List, .countMakesTable = false});
  if (after.failure) return false;
  DataFileText none{.utf8 = plan.listUtf8};
  if (!SameListWithTopic(folder.hasList ? folder.list : none, after, plan)) {
    return Bug(diagnostics, folder.listName,
               "the new topic list does not read back as the old one and the "
               "new topic");
  }
  return true;
}

}  // namespace

bool ResolvesTo(const std::string& fileName, const std::string& path) {
  topics::NameResolution found;
  if (topics::ResolveDataFileName(fileName, found) != 0) return false;
  std::error_code ignored;
  return std::filesystem::equivalent(found.path, path, ignored);
}

void ReportPendingNotes(const PendingFile& pending, const std::string& file,
                        Diagnostics& diagnostics) {
  if (!pending.linkNote.empty()) {
    Report(diagnostics,
           {.file = file, .level = Level::Note, .text = pending.linkNote});
  }
  if (!pending.keptNote.empty()) {
    Report(diagnostics,
           {.file = file, .level = Level::Warning, .text = pending.keptNote});
  }
}

// The cards encoded into the temporary file beside the topic's a piece at a
// time, each read back from the disk as it is written, so that the whole
// file is never held. False with the errors reported.
bool EncodeTopic(const Deck& deck, const SourceText& source,
                 const ImportOptions& options, const Plan& plan,
                 EncodedDeck& encoded, PendingFile& topic,
                 Diagnostics& diagnostics) {
  std::string error;
  if (!StartPending(plan.guard, WriteRole::TopicFile, plan.topicPath, topic,
                    &error))
    return WriteFailed(diagnostics, error);
  bool unlike = false;  // a piece read back is not the piece written
  std::vector<char> room;
  ByteSink sink{.append =
                    [&](std::string_view piece) {
                      if (!AppendPending(topic, piece, &error)) return false;
                      unlike = !EndHolds(topic, piece, room);
                      return !unlike;
                    },
                .restart = [&] { return RestartPending(topic, &error); }};
  int errors = diagnostics.errors;
  if (EncodeDeck(deck, source, options.encoding, encoded, diagnostics, &sink))
    return true;
  // The texts' errors are what is told; the disk's only without them.
  if (diagnostics.errors != errors || !encoded.sinkFailed) return false;
  if (unlike) {
    return Bug(diagnostics, plan.fileName,
               "the file written does not read back as the bytes made");
  }
  return WriteFailed(diagnostics, error);
}

// The file written, read back whole into `written` once the deck's bytes
// are gone, must read with the program's own reader as the cards.
bool CheckWritten(const EncodedDeck& encoded, const Plan& plan,
                  const PendingFile& topic, topics::FileBytes& written,
                  Diagnostics& diagnostics) {
  std::string why;
  if (!ReadWholeFile(topic.temporary, written, why)) {
    return Bug(diagnostics, plan.fileName,
               "the file written does not read back as the bytes made");
  }
  if (!ReadsBackAs(written.View(), plan.fileName + " (as written)", encoded)) {
    return Bug(diagnostics, plan.fileName,
               "the topic file does not read back as the cards");
  }
  ReportPendingNotes(topic, plan.fileName, diagnostics);
  return true;
}

namespace {

// The list goes to the side too; then both are flushed and renamed, the
// topic file before the list that names it.
bool WriteFiles(const TopicFolder& folder, const Plan& plan, PendingFile& topic,
                DataFileText& after, Diagnostics& diagnostics) {
  PendingFile list;
  std::string error;
  bool changeList = plan.listedAs == 0;
  after = folder.list;
  if (changeList) {
    std::string bytes;
    if (!MakeNewList(folder, plan, bytes, after, diagnostics)) return false;
    if (!WritePending(plan.guard, WriteRole::TopicList, folder.listPath, bytes,
                      list, &error))
      return WriteFailed(diagnostics, error);
    ReportPendingNotes(list, folder.listName, diagnostics);
  }
  if (!CommitPending(topic, &error)) return WriteFailed(diagnostics, error);
  if (!ResolvesTo(plan.fileName, plan.topicPath)) {
    Report(diagnostics,
           {.file = plan.fileName,
            .level = Level::Error,
            .text = "the program would not find the file just written "
                    "by this name; the topic list was left as it was"});
    return false;
  }
  if (changeList && !CommitPending(list, &error))
    return WriteFailed(diagnostics, error);
  return true;
}

}  // namespace

std::string TopicLabel(int topic) {
  if (topic <= topics::kMaxTopics)
    return std::string("topic ") + static_cast<char>('A' + topic - 1);
  return "topic " + std::to_string(topic) + " (past the menu)";
}

std::string EncodingText(const EncodedDeck& encoded) {
  std::string encoding = EncodingName(encoded.utf8);
  if (!encoded.utf8Reason.empty()) encoding += ": " + encoded.utf8Reason;
  if (encoded.transliterated > 0) {
    encoding += ", " +
                CountText(encoded.transliterated, "character", "characters") +
                " transliterated";
  }
  return encoding;
}

namespace {

void PrintSummary(const EncodedDeck& encoded, const Plan& plan,
                  const TopicFolder& folder, const DataFileText& after,
                  const Diagnostics& diagnostics, std::FILE* out) {
  int topic = plan.listedAs != 0 ? plan.listedAs
                                 : static_cast<int>(after.seconds.size());
  std::string encoding = EncodingText(encoded);
  std::string name = ListTextAsUtf8(after, plan.nameForm.text);
  if (plan.listedAs != 0)
    name = ListTextAsUtf8(after, std::string(after.firsts[topic - 1].Text()));
  std::fprintf(
      out, "quillory-topic: %s written to %s (%s), %s \"%s\" of %s; %s\n",
      CountText(static_cast<int>(encoded.terms.size()), "card", "cards")
          .c_str(),
      plan.fileName.c_str(), encoding.c_str(), TopicLabel(topic).c_str(),
      name.c_str(), folder.listName.c_str(),
      CountText(diagnostics.warnings, "warning", "warnings").c_str());
}

// The same cards imported again would be a second topic of them.
bool HoldsBytes(const std::string& path, std::string_view bytes) {
  topics::FileBytes read;
  std::string why;
  return ReadWholeFile(path, read, why) && read.View() == bytes;
}

}  // namespace

void WarnSameCards(const TopicFolder& folder, const Plan& plan,
                   std::string_view written, Diagnostics& diagnostics) {
  for (std::size_t i = 0; i < folder.list.seconds.size(); ++i) {
    int topic = static_cast<int>(i + 1);
    if (topic == plan.replacing) continue;
    topics::NameResolution found;
    struct stat info;
    if (topics::ResolveDataFileName(std::string(folder.list.seconds[i].Text()),
                                    found) != 0 ||
        stat(found.path.c_str(), &info) != 0 ||
        static_cast<std::size_t>(info.st_size) != written.size() ||
        !HoldsBytes(found.path, written))
      continue;
    Report(diagnostics,
           {.file = folder.listName,
            .level = Level::Warning,
            .text = "topic " + LetterOf(topic) + " (" +
                    std::string(folder.list.seconds[i].Text()) +
                    ") already holds these cards, and this import adds them "
                    "again; --replace " +
                    LetterOf(topic) + " writes over that topic instead"});
  }
}

void NoteStaleTemporaries(Diagnostics& diagnostics) {
  // Under the lock, a temporary no run is writing is one a killed run left.
  int stale = RemoveStaleTemporaries(".");
  if (stale > 0) {
    Report(
        diagnostics,
        {.level = Level::Note,
         .text = "removed " +
                 CountText(stale, "temporary file", "temporary files") + " (" +
                 kTemporaryPrefix + "*) that a stopped run left behind"});
  }
}

namespace {

// The deck as read, which the cards' texts point into; a package of
// several decks read into each of them instead.
struct ReadDeckSource {
  SourceText source;
  Deck deck;
  std::vector<Deck> decks;
};

// Reads the deck and names the topic; false with the errors reported.
bool ReadCards(const ImportOptions& options, ReadDeckSource& read, Plan& plan,
               Diagnostics& diagnostics) {
  if (!CheckSourceFile(options.source, diagnostics) ||
      !ReadSourceFile(options.source, read.source, diagnostics))
    return false;
  DeckRequest request = options.deck;
  request.severalDecks = &read.decks;
  bool ok = ReadDeck(read.source, request, read.deck, diagnostics);
  if (!read.decks.empty()) return ok;
  ok = CheckCardCount(read.deck, read.source, diagnostics) && ok;
  return ChooseName(options, read.deck, plan, diagnostics) && ok;
}

}  // namespace

int Import(const ImportOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  auto read = std::make_unique<ReadDeckSource>();
  Plan plan;
  if (!ReadCards(options, *read, plan, diagnostics))
    return Finish(diagnostics, err);
  if (!read->decks.empty())
    return ImportDecks(options, read->source, read->decks, diagnostics, out,
                       err);
  // The cards point into the fields, not the records: their room goes to
  // the encoding.
  std::vector<SourceRecord>().swap(read->deck.records);
  FolderLock lock;
  NoteStaleTemporaries(diagnostics);
  TopicFolder folder;
  DataFileText after;
  EncodedDeck encoded;
  PendingFile topic;
  // The reader's failure in a topic list is all that is told, as the
  // program tells only it.
  auto failed = [&] {
    if (folder.list.failure) return ReportFailure(folder.list.failure, err);
    if (after.failure) return ReportFailure(after.failure, err);
    return Finish(diagnostics, err);
  };
  if (!PlanFiles(options, folder, plan, diagnostics) ||
      !EncodeTopic(read->deck, read->source, options, plan, encoded, topic,
                   diagnostics))
    return failed();
  // The deck and its source are done with: their room goes to the read-back.
  read.reset();
  topics::FileBytes written;
  if (!CheckWritten(encoded, plan, topic, written, diagnostics))
    return failed();
  WarnSameCards(folder, plan, written.View(), diagnostics);
  if (!WriteFiles(folder, plan, topic, after, diagnostics)) return failed();
  WarnHiddenTopics(folder.listName, after, diagnostics);
  PrintMessages(diagnostics, err);
  PrintSummary(encoded, plan, folder, after, diagnostics, out);
  return 0;
}

}  // namespace topic_tool
