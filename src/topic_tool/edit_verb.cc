// The text goes to a temporary file of its own, so that the topic file is
// untouched for as long as the editor runs, and is replaced atomically at
// the end, its bytes read back with the program's reader first.
#include "topic_tool/edit_verb.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "text/unicode_text.h"
#include "topic_tool/check/check_rules.h"
#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/export_verb.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_choice.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/card_encoding.h"
#include "topic_tool/writing/read_back.h"
#include "topics/file_access.h"
#include "topics/file_bytes.h"

namespace topic_tool {
namespace {

// Carries a topic's cards to an editor and back: they are written out as tab-separated UTF-8,
// edited, read again, compared with what was there and written over the topic only if they differ.
// Text that does not read cleanly can be edited again, in the same temporary file. That file is
// removed once the topic is written or found unchanged; when the editor fails, the user gives up
// or the writing fails, it is kept and its path is printed. The two lists here run in parallel,
// with one card at each index, in UTF-8 whatever the topic's own encoding.
struct Cards {
  std::vector<std::string> terms;
  std::vector<std::string> definitions;
};

// What a text was made from: the topic file's identity and a digest of its
// bytes, so that the write can tell whether anything changed it meanwhile.
struct Seen {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::size_t size = 0;
  std::uint64_t digest = 0;
};

struct Version {
  Seen seen;
  bool utf8 = false;
  Cards cards;
};

std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The file at `path` read whole, and what it is; false when it cannot be
// opened or read, or changed while it was read.
bool Look(const std::string& path, Seen& seen, topics::FileBytes& bytes) {
  seen = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status = {};
  bool read = fstat(fd, &status) == 0 && topics::ReadFileBytes(fd, bytes) &&
              !bytes.changed;
  close(fd);
  if (!read) return false;
  seen = {.exists = true,
          .device = status.st_dev,
          .inode = status.st_ino,
          .size = bytes.size,
          .digest = Digest(bytes.View())};
  return true;
}

// Another file with the very bytes loses nothing when it is written over.
bool SameBytes(const Seen& before, const Seen& now) {
  return before.exists == now.exists && before.size == now.size &&
         before.digest == now.digest;
}

// What happened to the topic file between `before` and `now` (`bytes`).
std::string WhatChanged(const Seen& before, const Seen& now,
                        const topics::FileBytes& bytes, std::size_t cards,
                        const std::string& fileName) {
  if (!now.exists) return "it is gone, or cannot be read now";
  std::string what = now.device == before.device && now.inode == before.inode
                         ? "its bytes were changed in place"
                         : "another file took its place (as import --replace "
                           "and edit write it)";
  DataFileText topic = ReadDataFile(std::string(bytes.View()), fileName, {});
  what += "; it held " + CountText(static_cast<int>(cards), "card", "cards") +
          ", and now ";
  return what +
         (topic.failure
              ? "the program cannot read it"
              : "holds " + CountText(static_cast<int>(topic.seconds.size()),
                                     "card", "cards"));
}

// Used both for the cards shown and for those compared afterwards, so that both sides have gone
// through the same conversion. Only a UTF-8 topic with malformed bytes takes the lossy way.
std::string AsUtf8(bool utf8, const std::string& text, int& replaced) {
  if (!utf8) return text::Utf8OfCodePage(text);
  if (text::IsUtf8(text)) return text;
  return text::LossyUtf8(text, replaced);
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? "" : path;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    // An empty entry in PATH stands for the current folder, as in "/bin::/usr/bin".
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The editor the user named, or "" when they named none.
std::string NamedEditor() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::string EditorCommand() {
  std::string named = NamedEditor();
  if (!named.empty()) return named;
  return OnPath("sensible-editor") ? "sensible-editor" : "vi";
}

// Runs the editor on `path` through the shell, as other programs do, so
// that an editor given with its options works. Its exit status, or -1.
int RunEditor(const std::string& path) {
  // The shell splits the editor's command but gets the path as $1 in quotation marks: with
  // EDITOR="vi -n" it runs vi with -n and the path as one argument, even if the path holds blanks.
  // The "sh" before the path below fills $0.
  std::string command = EditorCommand() + " \"$1\"";
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if the shell could not be started. _exit leaves the stdio buffers copied from
    // the parent unflushed, so pending output is not written twice.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal can interrupt the wait while the editor still runs; then it is simply waited for
    // again.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed even after a short write, and the close counts too, since buffered bytes
  // may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

// The edited text as cards in the topic's encoding, or none with the errors
// in `diagnostics`.
bool ReadEdited(const std::string& path, bool utf8, Deck& deck,
                SourceText& source, EncodedDeck& encoded,
                Diagnostics& diagnostics) {
  if (!ReadSource(path, source, diagnostics)) return false;
  if (!ReadDeck(source, {.format = Format::Tsv}, deck, diagnostics))
    return false;
  if (!CardCountFits(deck, source, diagnostics)) return false;
  // A UTF-8 topic stays UTF-8; for any other, EncodeDeck chooses, and SameCards takes a switch to
  // UTF-8 as a change.
  return EncodeDeck(deck, source, utf8 ? Encoding::Utf8 : Encoding::Auto,
                    encoded, diagnostics);
}

bool SameCards(const EncodedDeck& encoded, bool utf8, const Cards& before) {
  // The sizes must agree before the loop below indexes both decks with one counter.
  if (encoded.utf8 != utf8 || encoded.terms.size() != before.terms.size())
    return false;
  int replaced = 0;
  for (std::size_t i = 0; i < before.terms.size(); ++i) {
    // Compared as UTF-8 text, not as file bytes: a topic whose malformed bytes were shown as
    // U+FFFD counts as unchanged if nobody edited it, and so keeps its original bytes.
    if (AsUtf8(utf8, std::string(TextOf(encoded, encoded.terms[i])),
               replaced) != before.terms[i] ||
        AsUtf8(utf8, std::string(TextOf(encoded, encoded.definitions[i])),
               replaced) != before.definitions[i])
      return false;
  }
  return true;
}

bool AskAgain(std::FILE* err, std::FILE* answers, const char* question) {
  std::fprintf(err, "quillory-topic: %s [Y/n] ", question);
  std::fflush(err);
  char line[64];
  if (std::fgets(line, sizeof line, answers) == nullptr) {
    std::fprintf(err, "\n");
    return false;
  }
  return line[0] != 'n' && line[0] != 'N';
}

enum class Written { Done, Changed, Failed };

// Writes the topic file over `target` once it reads back as the cards, and
// only while it is the version the text was made from: the check and the
// write are under the list's lock, which every writer of the tool takes.
Written WriteTopic(const WriteGuard& guard, const std::string& target,
                   const std::string& fileName, const EncodedDeck& encoded,
                   const Version& version, std::string& error, std::FILE* err) {
  FolderLock lock;
  Diagnostics said;
  ReportRemovedTemporaries(lock, said);
  Seen now;
  topics::FileBytes bytes;
  Look(target, now, bytes);
  if (!SameBytes(version.seen, now)) {
    error = WhatChanged(version.seen, now, bytes, version.cards.terms.size(),
                        fileName);
    return Written::Changed;
  }
  PendingFile pending;
  if (!WritePending(guard, WriteRole::TopicFile, target, encoded.bytes, pending,
                    &error))
    return Written::Failed;
  if (!ReadsBackAs(encoded.bytes, fileName + " (as written)", encoded) ||
      !HoldsExactly(pending, encoded.bytes)) {
    error =
        "the topic file does not read back as the cards; this is a bug "
        "in quillory-topic, and nothing was changed";
    return Written::Failed;
  }
  if (!CommitPending(pending, &error)) return Written::Failed;
  ReportPendingNotes(pending, fileName, said);
  PrintMessages(said, err);
  return Written::Done;
}

// Records past the count are the user's too, though the program never reads
// them: an edit that wrote the counted ones alone would drop them unsaid.
bool RefuseUncounted(DataFileText& topic, Diagnostics& diagnostics,
                     std::FILE* err) {
  std::vector<Finding> findings;
  CheckUncounted(topic.bytes, topic, "terms", findings);
  if (findings.empty()) return true;
  Message message{.file = topic.shownName,
                  .level = Level::Error,
                  .text = findings[0].text +
                          "; edit would drop them, so it leaves the topic "
                          "alone: count them with quillory-topic fix " +
                          topic.shownName + ", or delete them, first"};
  if (std::optional<topics::TextPosition> at =
          PositionIn(topic, findings[0].offset)) {
    message.line = at->line;
    message.column = at->column;
  }
  ReportNow(diagnostics, std::move(message), err);
  return false;
}

// The topic as it is now: what it is, and its cards as UTF-8 text.
bool TakeVersion(const std::string& fileName, const std::string& target,
                 Version& version, Diagnostics& diagnostics, std::FILE* err) {
  topics::FileBytes bytes;
  if (!Look(target, version.seen, bytes)) {
    DataFileText named = ReadNamedDataFile(fileName, {}, {});
    Message unread =
        named.failure
            ? FailureMessage(named.failure, Level::Error)
            : Message{.file = fileName,
                      .level = Level::Error,
                      .text = std::string("cannot be read: ") +
                              std::strerror(errno != 0 ? errno : EIO)};
    ReportNow(diagnostics, std::move(unread), err);
    return false;
  }
  DataFileText topic = ReadDataFile(std::string(bytes.View()), fileName, {});
  if (topic.failure) {
    ReportNow(diagnostics, FailureMessage(topic.failure, Level::Error), err);
    return false;
  }
  if (!RefuseUncounted(topic, diagnostics, err)) return false;
  version.utf8 = topic.utf8;
  version.cards = {};
  int replaced = 0;
  for (std::size_t i = 0; i < topic.seconds.size(); ++i) {
    version.cards.terms.push_back(
        AsUtf8(topic.utf8, std::string(topic.firsts[i].Text()), replaced));
    version.cards.definitions.push_back(
        AsUtf8(topic.utf8, std::string(topic.seconds[i].Text()), replaced));
  }
  if (replaced > 0) {
    ReportNow(diagnostics,
              {.file = fileName,
               .level = Level::Warning,
               .text = "not UTF-8: " + CountText(replaced, "byte", "bytes") +
                       " shown as U+FFFD, and written so if the topic changes"},
              err);
  }
  return true;
}

std::string TemporaryPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
      "/quillory-topic-XXXXXX.tsv";
  // The 4 is the length of ".tsv", which must follow the six X directly. The call fills in the
  // name in place and creates the file, so the name is already taken when WriteText opens it
  // later.
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  close(fd);
  return pattern;
}

// One edit: the topic, its text at `path` and where to talk to the user.
struct Session {
  const EditOptions& options;
  const std::string& fileName;
  const std::string& target;
  WriteGuard guard;
  std::string path;
  Version version;
  Diagnostics& diagnostics;  // each told as it comes, the editor between
  std::FILE* out;
  std::FILE* err;
  std::FILE* answers;
};

void Tell(Session& edit, Level level, std::string text) {
  ReportNow(edit.diagnostics, {.level = level, .text = std::move(text)},
            edit.err);
}

// The edited text as cards, with the warnings import would give; none when
// it does not read, and the user gave up.
bool ReadRound(Session& edit, EncodedDeck& encoded, bool& again) {
  Diagnostics read;
  Deck deck;
  SourceText source;
  bool clean =
      ReadEdited(edit.path, edit.version.utf8, deck, source, encoded, read);
  if (clean && encoded.terms.size() < static_cast<std::size_t>(kChoices)) {
    Report(read, {.file = edit.fileName,
                  .level = Level::Warning,
                  .text = FewChoicesText(static_cast<int>(encoded.terms.size()),
                                         "card", "cards")});
  }
  PrintMessages(read, edit.err);
  if (clean) return true;
  again = AskAgain(edit.err, edit.answers, "edit again?");
  if (!again) {
    Tell(edit, Level::Outcome,
         edit.fileName + " was left as it was; the text is kept in " +
             edit.path);
  }
  return false;
}

// The topic changed while the text was in the editor: on a terminal the
// user may take the text over the new version, which they are now told of,
// so that it goes over that version only when they save it again.
bool OfferAgain(Session& edit, const std::string& what) {
  Tell(edit, Level::Error,
       edit.fileName + " changed while it was edited: " + what +
           "; nothing was written, and your text is kept in " + edit.path);
  return edit.options.terminal &&
         AskAgain(edit.err, edit.answers,
                  "edit your text again, to write it over the new version? "
                  "(quillory-topic export shows that version)") &&
         TakeVersion(edit.fileName, edit.target, edit.version, edit.diagnostics,
                     edit.err);
}

Exit Wrote(Session& edit, const EncodedDeck& encoded) {
  std::remove(edit.path.c_str());
  std::string encoding = EncodingName(encoded.utf8);
  if (!encoded.utf8Reason.empty()) encoding += ": " + encoded.utf8Reason;
  std::fprintf(
      edit.out, "quillory-topic: %s written to %s (%s)\n",
      CountText(static_cast<int>(encoded.terms.size()), "card", "cards")
          .c_str(),
      edit.fileName.c_str(), encoding.c_str());
  return Exit::Done;
}

// The editor's rounds on the text until it is written, given up or left
// as it was.
Exit EditText(Session& edit) {
  std::fflush(edit.out);
  std::fflush(edit.err);
  for (;;) {
    int status = RunEditor(edit.path);
    if (status != 0) {
      Tell(edit, Level::Error,
           "the editor (" + EditorCommand() + ") ended with status " +
               std::to_string(status) + "; " + edit.fileName +
               " was left as it was, and the text is kept in " + edit.path);
      return Exit::Failed;
    }
    EncodedDeck encoded;
    bool again = false;
    if (!ReadRound(edit, encoded, again)) {
      if (again) continue;
      return Exit::Failed;
    }
    if (SameCards(encoded, edit.version.utf8, edit.version.cards)) {
      std::remove(edit.path.c_str());
      std::fprintf(edit.out,
                   "quillory-topic: no change; %s was left as it was\n",
                   edit.fileName.c_str());
      return Exit::Done;
    }
    std::string error;
    switch (WriteTopic(edit.guard, edit.target, edit.fileName, encoded,
                       edit.version, error, edit.err)) {
      case Written::Done:
        return Wrote(edit, encoded);
      case Written::Changed:
        if (OfferAgain(edit, error)) continue;
        return Exit::Failed;
      case Written::Failed:
        Tell(edit, Level::Error, error + "; the text is kept in " + edit.path);
        return Exit::Failed;
    }
  }
}

// The topic file's own path, links followed, as it is written.
std::string TargetOf(const TopicFolder& folder, const TopicChoice& choice) {
  topics::NameResolution found;
  found.path = choice.path;
  if (choice.path.empty()) {
    topics::ResolveDataFileName(choice.fileName, found,
                                folder.list.utf8
                                    ? text::TextEncoding::Utf8
                                    : text::TextEncoding::CodePage437);
  }
  std::error_code ignored;
  std::filesystem::path real = std::filesystem::canonical(found.path, ignored);
  return real.empty() ? found.path : real.string();
}

// An editor can run here, and the topic is not the topic list.
bool MayEdit(const EditOptions& options, const TopicFolder& folder,
             const TopicChoice& choice, const std::string& target,
             Diagnostics& diagnostics, std::FILE* err) {
  // Without a terminal an editor such as vi has no screen and no keys: it
  // would wait unseen, or end at once. A command the user named is theirs
  // to know, as a script's editor is.
  if (!options.terminal && NamedEditor().empty()) {
    ReportNow(diagnostics,
              {.level = Level::Error,
               .text = "edit opens the topic in a text editor, and standard "
                       "input and output are not a terminal; run it on one, "
                       "or name an editor that needs none in VISUAL or "
                       "EDITOR"},
              err);
    return false;
  }
  std::error_code ignored;
  if (folder.hasList &&
      std::filesystem::equivalent(target, folder.listPath, ignored)) {
    ReportNow(diagnostics,
              {.file = choice.fileName,
               .level = Level::Error,
               .text = "this is the topic list, not a topic; change it with "
                       "rename, move and remove"},
              err);
    return false;
  }
  return true;
}

}  // namespace

Exit Edit(const EditOptions& options, std::FILE* out, std::FILE* err,
          std::FILE* answers) {
  Diagnostics diagnostics;
  TopicFolder folder;
  TopicChoice choice;
  if (!ReadTopicFolder(folder, diagnostics) ||
      !FindTopic(folder, options.topic, true, choice, diagnostics))
    return FailWith(diagnostics, err);
  std::string target = TargetOf(folder, choice);
  if (!MayEdit(options, folder, choice, target, diagnostics, err))
    return Exit::Failed;
  Version version;
  if (!TakeVersion(choice.fileName, target, version, diagnostics, err))
    return Exit::Failed;
  std::string path = TemporaryPath();
  if (path.empty() ||
      !WriteText(path, ExportText(Format::Tsv, version.cards.terms,
                                  version.cards.definitions, true))) {
    ReportNow(
        diagnostics,
        {.level = Level::Error,
         .text = std::string("no temporary file: ") + std::strerror(errno)},
        err);
    return Exit::Failed;
  }
  Session edit{.options = options,
               .fileName = choice.fileName,
               .target = target,
               .guard = GuardFor(folder, choice.topic, {path}),
               .path = path,
               .version = std::move(version),
               .diagnostics = diagnostics,
               .out = out,
               .err = err,
               .answers = answers};
  return EditText(edit);
}

}  // namespace topic_tool
