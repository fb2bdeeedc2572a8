// The steps of an import that the import of a package's several decks
// takes too: encoding a topic beside its file, reading it back, and the
// messages both tell.
#include "topic_tool/import_steps.h"

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "text/unicode_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/read_back.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/data_format.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// The same cards imported again would be a second topic of them.
bool HoldsBytes(const std::string& path, std::string_view bytes) {
  topics::FileBytes read;
  std::string why;
  return ReadWholeFile(path, read, why) && read.View() == bytes;
}

}  // namespace

Exit Finish(Diagnostics& diagnostics, std::FILE* err) {
  Report(diagnostics,
         {.level = Level::Outcome,
          .text = "no topic written (" +
                  CountText(diagnostics.errors, "error", "errors") + ")"});
  return FailWith(diagnostics, err);
}

// The reader's failure in a topic list is all that is told, as the program
// tells only it.
Exit FinishAt(const topics::FileFailure& failure, std::FILE* err) {
  Diagnostics told;
  ReportFailure(failure, told);
  return FailWith(told, err);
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

bool ResolvesTo(const std::string& fileName, const std::string& path) {
  topics::NameResolution found;
  if (topics::ResolveDataFileName(fileName, found) != 0) return false;
  std::error_code ignored;
  return std::filesystem::equivalent(found.path, path, ignored);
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
// are gone, must read with the program's own reader as the cards; check's
// rules then go over it as read.
bool CheckWritten(EncodedDeck& encoded, const Plan& plan,
                  const PendingFile& topic, DataFileText& written,
                  Diagnostics& diagnostics, topics::FileBytes room) {
  topics::FileBytes bytes = std::move(room);
  std::string why;
  if (!ReadWholeFile(topic.temporary, bytes, why)) {
    return Bug(diagnostics, plan.fileName,
               "the file written does not read back as the bytes made");
  }
  written = ReadDataFileBytes(std::move(bytes), plan.fileName + " (as written)",
                              {.kind = DataKind::Topic});
  if (!ReadsBackAs(written, encoded)) {
    return Bug(diagnostics, plan.fileName,
               "the topic file does not read back as the cards");
  }
  written.shownName = plan.fileName;
  // Their room goes to the rules.
  std::vector<TextSpan>().swap(encoded.terms);
  std::vector<TextSpan>().swap(encoded.definitions);
  ReportPendingNotes(topic, plan.fileName, diagnostics);
  return true;
}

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

}  // namespace topic_tool
