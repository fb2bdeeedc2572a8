// The text goes to a temporary file of its own, so that the topic file is
// untouched for as long as the editor runs, and is replaced atomically at
// the end, its bytes read back with the program's reader first.
#include "topic_tool/edit_verb.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "text/unicode_text.h"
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

namespace topic_tool {
namespace {

struct Cards {
  std::vector<std::string> terms;
  std::vector<std::string> definitions;
};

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
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string EditorCommand() {
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return OnPath("sensible-editor") ? "sensible-editor" : "vi";
}

// Runs the editor on `path` through the shell, as other programs do, so
// that an editor given with its options works. Its exit status, or -1.
int RunEditor(const std::string& path) {
  std::string command = EditorCommand() + " \"$1\"";
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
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
  return EncodeDeck(deck, source, utf8 ? Encoding::Utf8 : Encoding::Auto,
                    encoded, diagnostics);
}

bool SameCards(const EncodedDeck& encoded, bool utf8, const Cards& before) {
  if (encoded.utf8 != utf8 || encoded.terms.size() != before.terms.size())
    return false;
  int replaced = 0;
  for (std::size_t i = 0; i < before.terms.size(); ++i) {
    if (AsUtf8(utf8, std::string(TextOf(encoded, encoded.terms[i])),
               replaced) != before.terms[i] ||
        AsUtf8(utf8, std::string(TextOf(encoded, encoded.definitions[i])),
               replaced) != before.definitions[i])
      return false;
  }
  return true;
}

bool AskAgain(std::FILE* err, std::FILE* answers) {
  std::fprintf(err, "quillory-topic: edit again? [Y/n] ");
  std::fflush(err);
  char line[64];
  if (std::fgets(line, sizeof line, answers) == nullptr) {
    std::fprintf(err, "\n");
    return false;
  }
  return line[0] != 'n' && line[0] != 'N';
}

// Writes the topic file over `target` once it reads back as the cards.
bool WriteTopic(const WriteGuard& guard, const std::string& target,
                const std::string& fileName, const EncodedDeck& encoded,
                std::string& error) {
  FolderLock lock;
  PendingFile pending;
  if (!WritePending(guard, WriteRole::TopicFile, target, encoded.bytes, pending,
                    &error))
    return false;
  if (!ReadsBackAs(encoded.bytes, fileName + " (as written)", encoded) ||
      !HoldsExactly(pending, encoded.bytes)) {
    error =
        "the topic file does not read back as the cards; this is a bug "
        "in quillory-topic, and nothing was changed";
    return false;
  }
  return CommitPending(pending, &error);
}

std::string TemporaryPath() {
  const char* folder = std::getenv("TMPDIR");
  std::string pattern =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
      "/quillory-topic-XXXXXX.tsv";
  int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  close(fd);
  return pattern;
}

}  // namespace

int Edit(const EditOptions& options, std::FILE* out, std::FILE* err,
         std::FILE* answers) {
  Diagnostics diagnostics;
  TopicFolder folder;
  TopicChoice choice;
  if (!ReadTopicFolder(folder, diagnostics) ||
      !FindTopic(folder, options.topic, true, choice, diagnostics)) {
    PrintMessages(diagnostics, err);
    return 1;
  }
  topics::NameResolution found;
  topics::ResolveDataFileName(choice.fileName, found,
                              folder.list.utf8
                                  ? text::TextEncoding::Utf8
                                  : text::TextEncoding::CodePage437);
  std::error_code ignored;
  std::filesystem::path real = std::filesystem::canonical(found.path, ignored);
  std::string target = real.empty() ? found.path : real.string();
  if (folder.hasList &&
      std::filesystem::equivalent(target, folder.listPath, ignored)) {
    std::fprintf(err,
                 "%s: error: this is the topic list, not a topic; change it "
                 "with rename, move and remove\n",
                 choice.fileName.c_str());
    return 1;
  }
  DataFileText topic = ReadNamedDataFile(choice.fileName, {}, {});
  if (topic.failure) return ReportFailure(topic.failure, err);
  Cards before;
  int replaced = 0;
  for (std::size_t i = 0; i < topic.seconds.size(); ++i) {
    before.terms.push_back(
        AsUtf8(topic.utf8, std::string(topic.firsts[i].Text()), replaced));
    before.definitions.push_back(
        AsUtf8(topic.utf8, std::string(topic.seconds[i].Text()), replaced));
  }
  if (replaced > 0) {
    std::fprintf(err,
                 "%s: warning: not UTF-8: %s shown as U+FFFD, and written so "
                 "if the topic changes\n",
                 choice.fileName.c_str(),
                 CountText(replaced, "byte", "bytes").c_str());
  }
  std::string path = TemporaryPath();
  if (path.empty() || !WriteText(path, ExportText(Format::Tsv, before.terms,
                                                  before.definitions, true))) {
    std::fprintf(err, "quillory-topic: error: no temporary file: %s\n",
                 std::strerror(errno));
    return 1;
  }
  std::fflush(out);
  std::fflush(err);
  for (;;) {
    int status = RunEditor(path);
    if (status != 0) {
      std::fprintf(err,
                   "quillory-topic: error: the editor (%s) ended with status "
                   "%d; %s was left as it was, and the text is kept in %s\n",
                   EditorCommand().c_str(), status, choice.fileName.c_str(),
                   path.c_str());
      return 1;
    }
    Diagnostics read;
    Deck deck;
    SourceText source;
    EncodedDeck encoded;
    bool clean = ReadEdited(path, topic.utf8, deck, source, encoded, read);
    PrintMessages(read, err);
    if (!clean) {
      if (AskAgain(err, answers)) continue;
      std::fprintf(err,
                   "quillory-topic: %s was left as it was; the text is kept "
                   "in %s\n",
                   choice.fileName.c_str(), path.c_str());
      return 1;
    }
    if (SameCards(encoded, topic.utf8, before)) {
      std::remove(path.c_str());
      std::fprintf(out, "quillory-topic: no change; %s was left as it was\n",
                   choice.fileName.c_str());
      return 0;
    }
    std::string error;
    if (!WriteTopic(GuardFor(folder, choice.topic, {path}), target,
                    choice.fileName, encoded, error)) {
      std::fprintf(err, "quillory-topic: error: %s; the text is kept in %s\n",
                   error.c_str(), path.c_str());
      return 1;
    }
    std::remove(path.c_str());
    std::string encoding = EncodingName(encoded.utf8);
    if (!encoded.utf8Reason.empty()) encoding += ": " + encoded.utf8Reason;
    std::fprintf(
        out, "quillory-topic: %s written to %s (%s)\n",
        CountText(static_cast<int>(encoded.terms.size()), "card", "cards")
            .c_str(),
        choice.fileName.c_str(), encoding.c_str());
    return 0;
  }
}

}  // namespace topic_tool
