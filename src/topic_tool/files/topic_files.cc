// Data files through topics::ReadIntegerField and topics::ReadTextField.
#include "topic_tool/files/topic_files.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "console/program_end.h"
#include "topics/file_access.h"
#include "topics/table.h"

namespace topic_tool {
namespace {

// The reader's file, closed however the reading ends.
struct ReaderFile {
  ReaderFile() : file(std::make_unique<topics::DataFile>()) {}
  ~ReaderFile() { topics::CloseDataFile(*file); }
  topics::DataFile& operator*() { return *file; }
  topics::DataFile* operator->() { return file.get(); }
  std::unique_ptr<topics::DataFile> file;
};

// Reads a topic from `fd` as the program does, handing each text to
// `take(card, definition, text)`, card from 0. Returns the count.
template <typename Take>
int ReadTopicTexts(topics::DataFile& file, bool& utf8, const Take& take) {
  int count = topics::ReadIntegerField(file, topics::kCountOfTerms);
  // As the program makes its table, so that a count below 1 fails alike.
  topics::MakeTextTable(count, file);
  utf8 = file.encoding == text::TextEncoding::Utf8;
  for (int i = 1; i <= count; ++i) {
    take(i - 1, false,
         topics::ReadTextField(file, {topics::FieldRole::Term, i}));
    take(i - 1, true,
         topics::ReadTextField(file, {topics::FieldRole::Definition, i}));
  }
  return count;
}

// The bytes of `path` as it is, not found by the program's name rules: a
// file the tool has just written.
std::string BytesAt(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) console::FatalError(topics::OpenErrorNumber(errno));
  topics::LoadedBytes loaded;
  topics::LoadFileBytes(fd, loaded);
  close(fd);
  std::string bytes(reinterpret_cast<const char*>(loaded.data), loaded.size);
  topics::FreeLoadedBytes(loaded);
  return bytes;
}

TopicText ReadTopicFrom(topics::DataFile& file) {
  TopicText topic;
  ReadTopicTexts(file, topic.utf8,
                 [&](int, bool definition, std::string&& text) {
                   (definition ? topic.definitions : topic.terms)
                       .push_back(std::move(text));
                 });
  return topic;
}

}  // namespace

std::string ReaderFailureText(const console::ProgramEnd& end) {
  return FailureLine(end.errorNumber, end.detail, Level::Error);
}

std::string FailureLine(int errorNumber, const console::Diagnostic& detail,
                        Level level) {
  std::string message = console::ErrorMessage(errorNumber);
  if (!detail.what.empty()) message += ": " + detail.what;
  return MessageLine(
      {.file = detail.place.empty() ? "quillory-topic" : detail.place,
       .level = level,
       .text = message});
}

bool TopicReadsAs(
    const std::string& path, const std::string& shownName, bool utf8,
    std::size_t cards,
    const std::function<std::string_view(std::size_t card, bool definition)>&
        want) {
  std::string bytes = BytesAt(path);
  ReaderFile file;
  topics::ReadFromBytes(*file, bytes, shownName);
  bool same = true;
  bool fileUtf8 = false;
  int count = ReadTopicTexts(
      *file, fileUtf8, [&](int card, bool definition, std::string&& text) {
        auto i = static_cast<std::size_t>(card);
        same = same && i < cards && text == want(i, definition);
      });
  return same && fileUtf8 == utf8 && static_cast<std::size_t>(count) == cards;
}

TopicText ReadTopicBytes(const std::string& bytes,
                         const std::string& shownName) {
  ReaderFile file;
  topics::ReadFromBytes(*file, bytes, shownName);
  return ReadTopicFrom(*file);
}

TopicText ReadTopicNamed(const std::string& name) {
  ReaderFile file;
  topics::OpenDataFile(*file, ".\\" + name);
  return ReadTopicFrom(*file);
}

TopicListText ReadTopicList(std::string bytes, const std::string& shownName) {
  TopicListText list;
  list.bytes = std::move(bytes);
  ReaderFile file;
  topics::ReadFromBytes(*file, list.bytes, shownName);
  list.count = topics::ReadIntegerField(*file, topics::kCountOfTopics);
  list.utf8 = file->encoding == text::TextEncoding::Utf8;
  list.countStart = static_cast<std::size_t>(topics::FieldStart(*file));
  list.lastFieldStart = list.countStart;
  list.countBytes = file->collected;
  for (int i = 1; i <= list.count; ++i) {
    ListRecord record;
    record.name =
        topics::ReadTextField(*file, {topics::FieldRole::TopicName, i});
    record.start = static_cast<std::size_t>(topics::FieldStart(*file));
    record.file =
        topics::ReadTextField(*file, {topics::FieldRole::TopicFile, i});
    list.lastFieldStart = static_cast<std::size_t>(topics::FieldStart(*file));
    list.records.push_back(std::move(record));
  }
  list.end = static_cast<std::size_t>(topics::ReaderOffset(*file));
  list.endMet = file->atEnd;
  return list;
}

}  // namespace topic_tool
