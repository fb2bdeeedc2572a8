// Data files through topics::ReadIntegerField and topics::ReadTextField.
#include "topic_tool/files/topic_files.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console/program_end.h"
#include "topic_tool/writing/field_writer.h"
#include "topics/file_access.h"
#include "topics/table.h"

namespace topic_tool {
namespace {

// A descriptor holding `bytes`, so that the reader reads exactly the bytes
// the tool edits.
int DescriptorOf(const std::string& bytes) {
  int fd = memfd_create("quillory-topic", MFD_CLOEXEC);
  if (fd < 0) console::FatalError(console::kOutOfMemory);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) console::FatalError(console::kOutOfMemory);
    done += static_cast<std::size_t>(wrote);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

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

// Opens `path` as it is, not by the program's name rules: a file the tool
// has just written.
void OpenPath(topics::DataFile& file, const std::string& path,
              const std::string& shownName) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) console::FatalError(topics::OpenErrorNumber(errno));
  AttachDescriptor(file, fd, shownName);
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

void AttachDescriptor(topics::DataFile& file, int fd,
                      const std::string& shownName) {
  file.fd = fd;
  file.trail.shownName = shownName;
}

std::string ReaderFailureText(const console::ProgramEnd& end) {
  std::string message = console::ErrorMessage(end.errorNumber);
  const console::Diagnostic& detail = end.detail;
  if (!detail.what.empty()) message += ": " + detail.what;
  std::string place = detail.place.empty() ? "quillory-topic" : detail.place;
  return place + ": error: " + message;
}

bool TopicReadsAs(
    const std::string& path, const std::string& shownName, bool utf8,
    std::size_t cards,
    const std::function<std::string_view(std::size_t card, bool definition)>&
        want) {
  ReaderFile file;
  OpenPath(*file, path, shownName);
  bool same = true;
  bool fileUtf8 = false;
  int count = ReadTopicTexts(
      *file, fileUtf8, [&](int card, bool definition, std::string&& text) {
        auto i = static_cast<std::size_t>(card);
        same = same && i < cards && text == want(i, definition);
      });
  return same && fileUtf8 == utf8 && static_cast<std::size_t>(count) == cards;
}

bool TopicReadsAlike(const std::string& path, const std::string& shownName,
                     bool utf8, std::size_t cards,
                     const std::function<bool(std::size_t card, bool definition,
                                              std::string_view text)>& same) {
  ReaderFile file;
  OpenPath(*file, path, shownName);
  bool alike = true;
  bool fileUtf8 = false;
  int count = ReadTopicTexts(
      *file, fileUtf8, [&](int card, bool definition, std::string&& text) {
        auto i = static_cast<std::size_t>(card);
        alike = alike && i < cards && same(i, definition, text);
      });
  return alike && fileUtf8 == utf8 && static_cast<std::size_t>(count) == cards;
}

TopicText ReadTopicBytes(const std::string& bytes,
                         const std::string& shownName) {
  ReaderFile file;
  AttachDescriptor(*file, DescriptorOf(bytes), shownName);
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
  AttachDescriptor(*file, DescriptorOf(list.bytes), shownName);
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
