// Each edit reads the list under the list's lock, makes the new bytes,
// reads them back with the program's reader to see that they hold exactly
// the records meant, and only then replaces the list.
#include "topic_tool/list_edit_verbs.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "text/unicode_text.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_choice.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/card_encoding.h"
#include "topic_tool/writing/topic_list_edit.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

using Records = std::vector<std::pair<std::string, std::string>>;

// What one verb carries through its steps: Begin fills folder and choice, and each step adds to
// diagnostics. The lock comes first because members are built in order and destroyed in reverse,
// so it is there before the list is read and goes last. choice.topic counts from 1, so the verbs
// subtract 1 to index the records.
struct Edit {
  FolderLock lock;
  TopicFolder folder;
  TopicChoice choice;
  Diagnostics diagnostics;
};

// For failures before the list is replaced only, since the line it adds says that nothing changed.
// A failure after that point, such as a topic file that cannot be deleted, has to reach the exit
// status another way.
Exit Failed(Edit& edit, std::FILE* err) {
  Report(edit.diagnostics, {.level = Level::Outcome,
                            .text = "the topic list was left as it was"});
  return FailWith(edit.diagnostics, err);
}

// The offset counts bytes in the list as it was read, and becomes a line and column: in
// "1\r\nBirds", offset 3 is reported as 2:1. It returns false so that a bool function can report
// and fail in one statement.
bool ListError(Edit& edit, std::size_t offset, const std::string& text) {
  int line = 0, column = 0;
  PlaceInBytes(edit.folder.list.bytes, offset, line, column);
  Report(edit.diagnostics, {.file = edit.folder.listName,
                            .line = line,
                            .column = column,
                            .level = Level::Error,
                            .text = text});
  return false;
}

// The list, read, and the topic the user named in it.
bool Begin(Edit& edit, const std::string& topic) {
  TopicFolder& folder = edit.folder;
  ReportRemovedTemporaries(edit.lock, edit.diagnostics);
  if (!ReadTopicFolder(folder, edit.diagnostics)) return false;
  // A folder can be read with success and still have no list, so this needs its own check before a
  // topic is looked up.
  if (!folder.hasList) {
    Report(edit.diagnostics, {.file = kTopicListName,
                              .level = Level::Error,
                              .text = "there is no topic list in this folder"});
    return false;
  }
  return FindTopic(folder, topic, false, edit.choice, edit.diagnostics);
}

// Copies each name and file name into strings of its own, in the list's encoding, so a verb can
// erase, insert and compare them without touching the list as read. The loop runs over the file
// names, so a last name without one gives no record.
Records RecordsOf(const DataFileText& list) {
  Records records;
  for (std::size_t i = 0; i < list.seconds.size(); ++i)
    records.emplace_back(list.firsts[i].Text(), list.seconds[i].Text());
  return records;
}

// Writes `bytes` as the new list once they read back as `want`.
bool Replace(Edit& edit, const std::optional<std::string>& bytes,
             const Records& want) {
  TopicFolder& folder = edit.folder;
  // The builders of the new bytes give none when the count cannot be rewritten in place, so the
  // error points at the count.
  if (!bytes) {
    return ListError(edit, folder.list.countStart,
                     "the count of topics is not a plain number on one "
                     "line; write it as digits and try again");
  }
  DataFileText after =
      ReadDataFile(*bytes, folder.listName + " (as the tool would write it)",
                   {.kind = DataKind::List, .countMakesTable = false});
  // The encoding is compared as well as the records: the same bytes read as UTF-8 instead of code
  // page 437, or the reverse, would show other characters in the menu.
  if (RecordsOf(after) != want || after.utf8 != folder.list.utf8) {
    Report(edit.diagnostics,
           {.file = folder.listName,
            .level = Level::Error,
            .text = "the new topic list does not read back as meant; this "
                    "is a bug in quillory-topic, and nothing was changed"});
    return false;
  }
  PendingFile pending;
  std::string error;
  // The commit runs only if the pending file was written; whichever step fails leaves its reason
  // in error.
  if (!WritePending(GuardFor(folder, 0, {}), WriteRole::TopicList,
                    folder.listPath, *bytes, pending, &error) ||
      !CommitPending(pending, &error)) {
    Report(edit.diagnostics, {.level = Level::Error, .text = error});
    return false;
  }
  ReportPendingNotes(pending, folder.listName, edit.diagnostics);
  return true;
}

std::string Utf8Name(const DataFileText& list, const std::string& name) {
  return list.utf8 ? name : text::Utf8OfCodePage(name);
}

// Topics count from 1 here: 3 gives "topic C", and 20, beyond the menu's 18, gives "topic 20 (past
// the menu)". The std::string around the first literal matters, since adding a char to a bare
// literal would move a pointer instead of joining text.
std::string Label(int topic) {
  if (topic <= topics::kMaxTopics)
    return std::string("topic ") + static_cast<char>('A' + topic - 1);
  return "topic " + std::to_string(topic) + " (past the menu)";
}

// Called once the verb has succeeded. Warnings gathered on the way go to err, so out holds only
// the one line of result.
void Done(Edit& edit, std::FILE* out, std::FILE* err, const std::string& what) {
  PrintMessages(edit.diagnostics, err);
  std::fprintf(out, "quillory-topic: %s\n", what.c_str());
}

// The topic file, unless another topic still names it or it is the list.
void DeleteTopicFile(Edit& edit, const Records& left, std::string& said) {
  const std::string& fileName = edit.choice.fileName;
  // The folder still holds the list from before the removal, where the removed topic would be
  // found naming its own file. The lookup therefore gets a copy that holds only the records left.
  TopicFolder after = edit.folder;
  after.list.firsts.clear();
  after.list.seconds.clear();
  for (const auto& [name, file] : left) {
    // Views of `left`, which outlives `after`.
    after.list.firsts.push_back(
        {.data = name.data(), .size = static_cast<std::uint32_t>(name.size())});
    after.list.seconds.push_back(
        {.data = file.data(), .size = static_cast<std::uint32_t>(file.size())});
  }
  if (ListedTopic(after, fileName) != 0) {
    said += "; " + fileName + " is kept, since another topic names it";
    return;
  }
  topics::NameResolution found;
  if (topics::ResolveDataFileName(fileName, found) != 0) {
    said += "; there was no file " + fileName + " to delete";
    return;
  }
  std::error_code ignored;
  // Compares the files themselves rather than their names, so a topic entry that reaches the list
  // by another spelling or through a link is still recognised.
  if (std::filesystem::equivalent(found.path, edit.folder.listPath, ignored)) {
    said += "; " + fileName + " is the topic list itself, and is kept";
    return;
  }
  // The list is already replaced by now, so a failure here does not undo the removal. The error it
  // reports is what makes RemoveTopic return Exit::Failed.
  if (unlink(found.path.c_str()) != 0) {
    Report(edit.diagnostics,
           {.file = fileName,
            .level = Level::Error,
            .text = std::string("cannot be deleted: ") + std::strerror(errno)});
    return;
  }
  said += "; " + fileName + " deleted";
}

// The characters of the UTF-8 `name` that a code page 437 list can hold in
// no form, not even the import's nearest one: they would be written as "?".
std::string HeldByNoForm(const std::string& name) {
  if (FitsCodePage(name)) return {};
  std::string lost;
  std::u32string named;
  // CharacterAt sets length to the bytes the character takes, and the loop steps on by that much.
  for (std::size_t at = 0, length = 0; at < name.size(); at += length) {
    char32_t c = text::CharacterAt(name, at, length);
    std::string alone = name.substr(at, length);
    // A character is named once however often it occurs: "Ελληνικά" has two λ but lists one. A
    // real "?" fits the code page and is passed over here, so a "?" from the encoder below can
    // only mean that no form was found.
    if (FitsCodePage(alone) || named.find(c) != std::u32string::npos) continue;
    // This encoding is only a trial, so its messages are dropped; RenameTopic encodes the whole
    // name again and keeps them.
    Diagnostics ignored;
    std::string form = EncodeLoneText(alone, false, "", "", ignored);
    if (!form.empty() && form != "?") continue;
    named += c;
    lost += (lost.empty() ? "" : ", ") + CharacterName(c);
  }
  return lost;
}

// "C", "c" or "3": a place in the list, from 0; none when it is neither.
std::optional<std::size_t> PlaceNamed(const std::string& word,
                                      std::size_t count) {
  std::size_t place = 0;
  if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) {
    // Clearing bit 0x20 turns a lower-case letter into its capital: "c" is 0x63, becomes 0x43, and
    // gives place 3, returned as 2.
    place = static_cast<std::size_t>((word[0] & ~0x20) - 'A' + 1);
    // Letters reach only as far as the menu, so "S" is refused even in a list of 20 topics; place
    // 19 has to be given as a number.
    if (place > static_cast<std::size_t>(topics::kMaxTopics)) return {};
  } else {
    // At most five digits, so std::stoul cannot overflow and throw; the digit test also refuses
    // signs and blanks.
    if (word.empty() || word.size() > 5 ||
        word.find_first_not_of("0123456789") != std::string::npos)
      return {};
    place = std::stoul(word);
  }
  // Zero must be refused before the subtraction, which would wrap round to a huge index.
  if (place < 1 || place > count) return {};
  return place - 1;
}

}  // namespace

Exit RemoveTopic(const ListEditOptions& options, std::FILE* out,
                 std::FILE* err) {
  Edit edit;
  if (!Begin(edit, options.topic)) return Failed(edit, err);
  const DataFileText& list = edit.folder.list;
  auto index = static_cast<std::size_t>(edit.choice.topic - 1);
  if (list.seconds.size() == 1) {
    ListError(edit, list.firsts[0].start,
              "this is the list's only topic, and the program needs at "
              "least one");
    return Failed(edit, err);
  }
  // The records wanted are worked out apart from the new bytes, so Replace compares two separate
  // results and a mistake in either one stops the edit.
  Records want = RecordsOf(list);
  want.erase(want.begin() + static_cast<long>(index));
  std::string name = Utf8Name(list, std::string(list.firsts[index].Text()));
  if (!Replace(edit, ListWithoutTopic(list, index), want))
    return Failed(edit, err);
  std::string said = Label(edit.choice.topic) + " \"" + name + "\" (" +
                     edit.choice.fileName + ") removed from " +
                     edit.folder.listName;
  if (options.deleteFile) DeleteTopicFile(edit, want, said);
  Done(edit, out, err, said);
  // Errors here can come only from deleting the topic file; the list has been replaced, so Failed
  // and its closing line would be wrong.
  return edit.diagnostics.errors > 0 ? Exit::Failed : Exit::Done;
}

Exit RenameTopic(const ListEditOptions& options, std::FILE* out,
                 std::FILE* err) {
  Edit edit;
  if (!Begin(edit, options.topic)) return Failed(edit, err);
  const DataFileText& list = edit.folder.list;
  auto index = static_cast<std::size_t>(edit.choice.topic - 1);
  int replaced = 0;
  // LossyUtf8 counts the sequences it had to replace, and a count above zero refuses the name.
  // Emptiness is tested after cleaning, on the text that would be stored.
  std::string name = CleanText(text::LossyUtf8(options.value, replaced));
  if (replaced > 0 || name.empty()) {
    Report(edit.diagnostics, {.level = Level::Error,
                              .text = replaced > 0 ? "the new name is not UTF-8"
                                                   : "the new name is empty"});
    return Failed(edit, err);
  }
  // Only a code page 437 list needs this test. It comes before the encoding below, which would put
  // "?" for such characters.
  if (std::string lost = list.utf8 ? "" : HeldByNoForm(name); !lost.empty()) {
    Report(edit.diagnostics,
           {.file = edit.folder.listName,
            .level = Level::Error,
            .text = "the list is code page 437, which has no form for " + lost +
                    " of the new name; give a name without them"});
    return Failed(edit, err);
  }
  FieldForm form = FormOf(EncodeLoneText(name, list.utf8, edit.folder.listName,
                                         "the topic name", edit.diagnostics));
  if (form.quotesReplaced) {
    Report(edit.diagnostics,
           {.file = edit.folder.listName,
            .level = Level::Warning,
            .text = "the topic name's quotation marks become apostrophes"});
  }
  // A shared name is allowed but warned about, because the topic can then no longer be picked by
  // name alone. The comparison uses the encoded form, so two names that differ as typed but are
  // stored alike are caught.
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    if (i != index && list.firsts[i].Text() == form.text) {
      Report(edit.diagnostics,
             {.file = edit.folder.listName,
              .level = Level::Warning,
              .text = "topic " + std::to_string(i + 1) + " has the same name"});
    }
  }
  Records want = RecordsOf(list);
  // The form that will be stored, not the name as typed, since encoding may have changed
  // characters or quotation marks.
  want[index].first = form.text;
  std::string old = Utf8Name(list, std::string(list.firsts[index].Text()));
  if (!Replace(edit, ListWithName(list, index, form), want))
    return Failed(edit, err);
  Done(edit, out, err,
       Label(edit.choice.topic) + " \"" + old + "\" renamed \"" +
           Utf8Name(list, form.text) + "\" in " + edit.folder.listName);
  return Exit::Done;
}

Exit MoveTopic(const ListEditOptions& options, std::FILE* out, std::FILE* err) {
  Edit edit;
  if (!Begin(edit, options.topic)) return Failed(edit, err);
  const DataFileText& list = edit.folder.list;
  auto from = static_cast<std::size_t>(edit.choice.topic - 1);
  std::optional<std::size_t> to =
      PlaceNamed(options.value, list.seconds.size());
  if (!to) {
    Report(edit.diagnostics,
           {.level = Level::Error,
            .text = "the place " + options.value +
                    " is not a menu letter or a number from 1 to " +
                    std::to_string(list.seconds.size())});
    return Failed(edit, err);
  }
  // The place is where the topic ends up, counted after it has been taken out. Moving the first of
  // Birds, Trees, Rivers to 3 leaves Trees, Rivers and inserts at index 2, the end, which gives
  // Trees, Rivers, Birds.
  Records want = RecordsOf(list);
  auto moved = want[from];
  want.erase(want.begin() + static_cast<long>(from));
  want.insert(want.begin() + static_cast<long>(*to), moved);
  std::string name = Utf8Name(list, std::string(list.firsts[from].Text()));
  // A move to the topic's own place succeeds without writing the list at all.
  if (*to != from && !Replace(edit, ListWithTopicMoved(list, from, *to), want))
    return Failed(edit, err);
  Done(edit, out, err,
       "\"" + name + "\" " +
           (*to == from ? "is already " + Label(static_cast<int>(*to + 1))
                        : "moved from " + Label(edit.choice.topic) + " to " +
                              Label(static_cast<int>(*to + 1))) +
           " of " + edit.folder.listName);
  return Exit::Done;
}

}  // namespace topic_tool
