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
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "text/unicode_text.h"
#include "topic_tool/check/rule_set.h"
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

// Only a regular file of a size a deck can have: a device such as
// /dev/zero never ends, and a FIFO without a writer never starts.
bool CheckSourceFile(const std::string& path, Diagnostics& diagnostics) {
  // stat follows links, so a link to a regular file is accepted as that file. An empty `problem`
  // at the end means the source passed.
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

void PrintSummary(const EncodedDeck& encoded, const DataFileText& written,
                  const Plan& plan, const TopicFolder& folder,
                  const DataFileText& after, const Diagnostics& diagnostics,
                  int untold, std::FILE* out) {
  int topic = plan.listedAs != 0 ? plan.listedAs
                                 : static_cast<int>(after.seconds.size());
  std::string encoding = EncodingText(encoded);
  std::string name = ListTextAsUtf8(after, plan.nameForm.text);
  if (plan.listedAs != 0)
    name = ListTextAsUtf8(after, std::string(after.firsts[topic - 1].Text()));
  std::fprintf(
      out, "quillory-topic: %s written to %s (%s), %s \"%s\" of %s; %s\n",
      CountText(static_cast<int>(written.firsts.size()), "card", "cards")
          .c_str(),
      plan.fileName.c_str(), encoding.c_str(), TopicLabel(topic).c_str(),
      name.c_str(), folder.listName.c_str(),
      CountText(diagnostics.warnings + untold, "warning", "warnings").c_str());
}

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
  // Too few cards for a question's choices are check's to tell, with the
  // rest of what it finds in the topic written.
  ok = CardCountFits(read.deck, read.source, diagnostics) && ok;
  return ChooseName(options, read.deck, plan, diagnostics) && ok;
}

}  // namespace

Exit Import(const ImportOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  auto read = std::make_unique<ReadDeckSource>();
  Plan plan;
  if (!ReadCards(options, *read, plan, diagnostics))
    return Finish(diagnostics, err);
  if (!read->decks.empty())
    return ImportDecks(options, read->source, read->decks, diagnostics, out,
                       err);
  FolderLock lock;
  ReportRemovedTemporaries(lock, diagnostics);
  TopicFolder folder;
  DataFileText after;
  EncodedDeck encoded;
  PendingFile topic;
  auto failed = [&] {
    if (folder.list.failure) return FinishAt(folder.list.failure, err);
    if (after.failure) return FinishAt(after.failure, err);
    return Finish(diagnostics, err);
  };
  if (!PlanFiles(options, folder, plan, diagnostics) ||
      !EncodeTopic(read->deck, read->source, options, plan, encoded, topic,
                   diagnostics))
    return failed();
  // The deck and its source are done with: their room goes to the read-back,
  // the source's own buffer (its pages in memory already) where it fits.
  topics::FileBytes room = std::move(read->source.bytes.read);
  read.reset();
  DataFileText written;
  if (!CheckWritten(encoded, plan, topic, written, diagnostics,
                    std::move(room)))
    return failed();
  WarnSameCards(folder, plan, written.bytes, diagnostics);
  if (!WriteFiles(folder, plan, topic, after, diagnostics)) return failed();
  // What check will say of the topic, counted with the import's own.
  int untold = ReportTopicFindings(written, diagnostics);
  WarnHiddenTopics(folder.listName, after, diagnostics);
  PrintMessages(diagnostics, err);
  PrintSummary(encoded, written, plan, folder, after, diagnostics, untold, out);
  return Exit::Done;
}

}  // namespace topic_tool
