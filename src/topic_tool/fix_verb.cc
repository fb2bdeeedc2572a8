// Each mend is made on the bytes alone, then the result is read with the
// program's own reader: a file is written only when the program can read
// it, and only through an atomic replacement.
#include "topic_tool/fix_verb.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/byte_scan.h"
#include "text/unicode_text.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/writing/atomic_file.h"
#include "topic_tool/writing/field_writer.h"
#include "topics/data_file.h"
#include "topics/data_format.h"
#include "topics/file_access.h"
#include "topics/file_bytes.h"

namespace topic_tool {
namespace {

std::size_t DataEnd(std::string_view bytes) {
  std::size_t mark = bytes.find(topics::kEndMark);
  return mark == std::string_view::npos ? bytes.size() : mark;
}

int LineOf(std::string_view bytes, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i)
    line += bytes[i] == '\n';
  return line;
}

// Every LF without a CR before it, outside the quoted fields (where a line
// break is part of the text), gets one: the file as if saved with CR LF
// line ends. A quoted field is one whose first byte that is not a blank or
// a NUL is a quotation mark; it runs to the next one.
std::string WithCrLf(std::string_view bytes, std::vector<Mend>& mends) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  std::size_t end = DataEnd(bytes);
  std::size_t i =
      std::string_view(bytes).starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  out.append(bytes.substr(0, i));
  bool fieldStart = true;
  bool quoted = false;
  int line = 1;
  for (; i < end; ++i) {
    char c = bytes[i];
    if (c == '\n' && !quoted && (out.empty() || out.back() != '\r')) {
      out += '\r';
      if (!mends.empty() && mends.back().lastLine + 1 == line &&
          mends.back().text.empty()) {
        mends.back().lastLine = line;
      } else {
        mends.push_back({.line = line, .lastLine = line});
      }
    }
    out += c;
    if (c == '\n') ++line;
    if (quoted) {
      quoted = c != '"';
    } else if (c == '\r' || c == '\n' || c == ',') {
      fieldStart = true;
    } else if (fieldStart && (c == ' ' || c == '\0')) {
      // still before the field
    } else {
      quoted = fieldStart && c == '"';
      fieldStart = false;
    }
  }
  out.append(bytes.substr(end));
  for (Mend& mend : mends) {
    if (!mend.text.empty()) continue;
    mend.text = mend.line == mend.lastLine
                    ? "the line ends with LF alone: CR LF now"
                    : "the lines end with LF alone: CR LF now";
  }
  return out;
}

// The reader on bytes of the tool's own, closed however the reading ends.
struct BytesFile {
  explicit BytesFile(const std::string& bytes) {
    topics::ReadFromBytes(*file, bytes, "the mended file");
  }
  ~BytesFile() { topics::CloseDataFile(*file); }
  BytesFile(const BytesFile&) = delete;
  BytesFile& operator=(const BytesFile&) = delete;
  std::unique_ptr<topics::DataFile> file = std::make_unique<topics::DataFile>();
};

bool RestIsBlank(std::string_view bytes, std::size_t from) {
  std::string_view data = bytes.substr(0, DataEnd(bytes));
  return from >= data.size() ||
         data.find_first_not_of(std::string_view(" \t\r\n\0", 5), from) ==
             std::string_view::npos;
}

struct CountField {
  int count = 0;
  std::size_t start = 0;
  std::string bytes;
  int records = 0;  // the whole records after it, as the reader reads them
};

// The count, and how many whole records follow it up to the end of the
// data, read as the program would read them if the count said so.
std::optional<CountField> ReadCount(const std::string& bytes, bool list) {
  BytesFile reading(bytes);
  topics::DataFile& file = *reading.file;
  CountField field;
  std::int16_t count = 0;
  if (topics::ReadInteger(
          file, list ? topics::kCountOfTopics : topics::kCountOfTerms, count))
    return std::nullopt;
  field.count = count;
  field.start = static_cast<std::size_t>(topics::FieldStart(file));
  field.bytes = file.collected;
  using topics::FieldRole;
  // A field past the whole records that cannot be read: they are all.
  std::string text;
  while (field.records < topics::kMostRecords && !file.atEnd &&
         !RestIsBlank(bytes,
                      static_cast<std::size_t>(topics::ReaderOffset(file)))) {
    int record = field.records + 1;
    if (topics::ReadText(
            file, {list ? FieldRole::TopicName : FieldRole::Term, record},
            text))
      break;
    if (file.atEnd) break;
    if (topics::ReadText(
            file, {list ? FieldRole::TopicFile : FieldRole::Definition, record},
            text))
      break;
    ++field.records;
  }
  return field;
}

std::string WithCount(const std::string& bytes, bool list,
                      std::vector<Mend>& mends) {
  std::optional<CountField> field = ReadCount(bytes, list);
  if (!field || field->records < 1 || field->records == field->count ||
      bytes.compare(field->start, field->bytes.size(), field->bytes) != 0 ||
      field->bytes.find('\n') != std::string::npos)
    return bytes;
  std::string said = list ? CountText(field->count, "topic", "topics")
                          : CountText(field->count, "term", "terms");
  mends.push_back(
      {.line = LineOf(bytes, field->start),
       .lastLine = LineOf(bytes, field->start),
       .text = "the count said " + said + ", and " +
               CountText(field->records, "record follows", "records follow") +
               " it: " + std::to_string(field->records) + " now"});
  return bytes.substr(0, field->start) + std::to_string(field->records) +
         bytes.substr(field->start + field->bytes.size());
}

// Whether the program can read the file, and why not.
std::optional<Message> ReadFailure(const std::string& bytes, bool list,
                                   const std::string& shownName) {
  DataFileText read =
      list ? ReadDataFile(bytes, shownName,
                          {.kind = DataKind::List, .countMakesTable = false})
           : ReadDataFile(bytes, shownName, {});
  if (read.failure) return FailureMessage(read.failure, Level::Error);
  return std::nullopt;
}

struct Run {
  const FixOptions& options;
  std::FILE* out;
  std::FILE* err;
  Diagnostics diagnostics{};  // each told as it comes, between the mends
  int mended = 0;
  std::set<std::string> done{};
};

void Fail(Run& run, Message message) {
  ReportNow(run.diagnostics, std::move(message), run.err);
}

void Fail(Run& run, const std::string& file, std::string text) {
  Fail(run, {.file = file, .level = Level::Error, .text = std::move(text)});
}

std::optional<std::string> ReadBytes(Run& run, const std::string& path,
                                     const std::string& shown) {
  topics::FileBytes bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why)) {
    Fail(run, shown, why);
    return std::nullopt;
  }
  return std::string(bytes.View());
}

// Each mend at its lines, said as done only once the file is written: a dry
// run, or a file left as it was, says what a fix would make of it.
void PrintMends(Run& run, const std::string& shown,
                const std::vector<Mend>& mends, bool made) {
  for (const Mend& mend : mends) {
    std::string lines = std::to_string(mend.line);
    if (mend.lastLine != mend.line)
      lines += "-" + std::to_string(mend.lastLine);
    std::string text = mend.text;
    if (!made && text.ends_with(" now")) {
      text.replace(text.size() - 4, 4, " once mended");
    } else if (std::size_t now = text.find(" now starts");
               !made && now != std::string::npos) {
      text.replace(now, 11, " would start");
    }
    std::fprintf(run.out, "%s:%s: %s\n", shown.c_str(), lines.c_str(),
                 text.c_str());
  }
}

// Mends the file at `path` (a link is mended where it points) and returns
// its bytes as they are after the mends, or none when it cannot be read.
std::optional<std::string> FixFile(Run& run, const std::string& path,
                                   const std::string& shown, bool list) {
  std::error_code ignored;
  std::filesystem::path real = std::filesystem::canonical(path, ignored);
  std::string target = real.empty() ? path : real.string();
  if (!run.done.insert(target).second) return std::nullopt;
  std::optional<std::string> bytes = ReadBytes(run, target, shown);
  if (!bytes) return std::nullopt;
  std::vector<Mend> mends;
  std::string mended = MendedBytes(*bytes, list, mends);
  if (mends.empty()) return bytes;
  if (std::optional<Message> failure = ReadFailure(mended, list, shown)) {
    PrintMends(run, shown, mends, false);
    Fail(run, std::move(*failure));
    Fail(run, shown,
         "the program still could not read it after these mends, so it was "
         "left as it was; see quillory-topic check");
    return bytes;
  }
  if (run.options.dryRun) {
    PrintMends(run, shown, mends, false);
    return mended;
  }
  PendingFile pending;
  std::string error;
  // The file is written over itself only: the guard knows it as the list
  // when it is one, and nothing else is in the way.
  WriteGuard guard{.listPath = list ? target : ""};
  if (!WritePending(guard, list ? WriteRole::TopicList : WriteRole::TopicFile,
                    target, mended, pending, &error) ||
      !CommitPending(pending, &error)) {
    PrintMends(run, shown, mends, false);
    Fail(run, shown, error);
    return bytes;
  }
  Diagnostics kept;
  ReportPendingNotes(pending, shown, kept);
  PrintMessages(kept, run.err);
  PrintMends(run, shown, mends, true);
  ++run.mended;
  return mended;
}

bool IsListName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(c));
  return name == kTopicListName;
}

void FixFolder(Run& run) {
  topics::NameResolution found;
  int error = topics::ResolveDataFileName(kTopicListName, found);
  if (error != 0) {
    Fail(run, kTopicListName, console::ErrorMessage(error));
    return;
  }
  std::string listName = std::filesystem::path(found.path).filename().string();
  std::optional<std::string> bytes = FixFile(run, found.path, listName, true);
  if (!bytes) return;
  DataFileText list = ReadDataFile(
      *bytes, listName, {.kind = DataKind::List, .countMakesTable = false});
  if (list.failure) {
    Fail(run, FailureMessage(list.failure, Level::Error));
    Fail(run, listName,
         "its topics are left as they are, since the program cannot read "
         "the list that names them");
    return;
  }
  for (const PlacedText& fileField : list.seconds) {
    std::string file(fileField.Text());
    topics::NameResolution topic;
    int topicError = topics::ResolveDataFileName(
        file, topic,
        list.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437);
    if (topicError != 0) {
      Fail(run, file, console::ErrorMessage(topicError));
      continue;
    }
    FixFile(run, topic.path, file, false);
  }
}

}  // namespace

std::string MendedBytes(std::string_view bytes, bool list,
                        std::vector<Mend>& mends) {
  std::string out = WithCrLf(bytes, mends);
  std::string_view data = std::string_view(out).substr(0, DataEnd(out));
  if (!data.starts_with(kUtf8Mark) && text::AsciiPrefix(data) != data.size() &&
      text::IsUtf8(data)) {
    mends.insert(mends.begin(),
                 {.line = 1,
                  .lastLine = 1,
                  .text = "UTF-8 without the byte-order mark: the mark now "
                          "starts the file, so the program shows its "
                          "characters as they are"});
    out.insert(0, kUtf8Mark);
  }
  out = WithCount(out, list, mends);
  std::stable_sort(
      mends.begin(), mends.end(),
      [](const Mend& a, const Mend& b) { return a.line < b.line; });
  return out;
}

Exit Fix(const FixOptions& options, std::FILE* out, std::FILE* err) {
  Run run{.options = options, .out = out, .err = err};
  FolderLock lock;
  Diagnostics removed;
  ReportRemovedTemporaries(lock, removed);
  PrintMessages(removed, err);
  if (options.files.empty()) FixFolder(run);
  for (const std::string& path : options.files) {
    // A name as the list gives it (VOCAB\BIRDS.DAT, any letter case) is
    // found as the program finds it.
    topics::NameResolution found;
    bool named = access(path.c_str(), F_OK) != 0 &&
                 topics::ResolveDataFileName(path, found) == 0;
    FixFile(run, named ? found.path : path, path, IsListName(path));
  }
  if (!options.dryRun) {
    std::fprintf(out, "quillory-topic: %s mended\n",
                 CountText(run.mended, "file", "files").c_str());
  }
  if (std::fflush(out) != 0) return Exit::Failed;
  return run.diagnostics.errors > 0 ? Exit::Failed : Exit::Done;
}

}  // namespace topic_tool
