// Data files through the program's field reader.
#include "topic_tool/files/topic_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/byte_scan.h"
#include "text/code_page_text.h"
#include "text/text_encoding.h"
#include "text/text_position.h"
#include "topics/file_access.h"
#include "topics/read_failure.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Reads a field into `texts`, placed; false when it failed.
bool ReadPlaced(topics::DataFile& file, topics::Field field,
                std::vector<PlacedText>& texts, DataFileText& read) {
  PlacedText& text = texts.emplace_back();
  read.failure = topics::ReadText(file, field, text.text);
  if (read.failure) {
    texts.pop_back();
    return false;
  }
  text.start = static_cast<std::size_t>(topics::FieldStart(file));
  text.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  read.lastFieldStart = text.start;
  return true;
}

void ReadFields(topics::DataFile& file, ReadRules rules, DataFileText& read) {
  bool list = rules.kind == DataKind::List;
  read.failure = topics::ReadInteger(
      file, list ? topics::kCountOfTopics : topics::kCountOfTerms, read.count);
  read.utf8 = file.encoding == text::TextEncoding::Utf8;
  if (read.failure) return;
  read.countStart = static_cast<std::size_t>(topics::FieldStart(file));
  read.lastFieldStart = read.countStart;
  read.countBytes = file.collected;
  if (rules.countMakesTable) {
    int tables = list ? std::min(read.count, topics::kMaxTopics) : read.count;
    read.failure = topics::CountFailure(file, tables);
    if (read.failure) return;
  }
  using topics::FieldRole;
  int count = std::max<int>(read.count, 0);
  read.firsts.reserve(static_cast<std::size_t>(count));
  read.seconds.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    if (!ReadPlaced(file, {list ? FieldRole::TopicName : FieldRole::Term, i},
                    read.firsts, read) ||
        !ReadPlaced(file,
                    {list ? FieldRole::TopicFile : FieldRole::Definition, i},
                    read.seconds, read))
      return;
  }
  read.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  read.endMet = file.atEnd;
}

// Takes the bytes of the file open on `fd`, which it closes.
std::string TakeBytes(int fd, int& readError) {
  std::string bytes;
  // Read straight into room for the whole file, so that no byte is copied.
  struct stat info;
  std::size_t room = 65536;
  if (fstat(fd, &info) == 0 && info.st_size > 0)
    room = static_cast<std::size_t>(info.st_size) + 1;
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(std::max(room, 2 * bytes.size()));
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = topics::ReadErrorNumber(errno);
    break;
  }
  bytes.resize(got);
  close(fd);
  return bytes;
}

}  // namespace

DataFileText ReadDataFile(std::string bytes, std::string shownName,
                          ReadRules rules, int readError) {
  DataFileText read{.shownName = std::move(shownName),
                    .bytes = std::move(bytes)};
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, read.bytes, read.shownName);
  file->source.readError = readError;
  ReadFields(*file, rules, read);
  if (read.failure) {
    read.failedField = file->trail.field;
    read.failedFieldStart = static_cast<std::size_t>(topics::FieldStart(*file));
  }
  read.utf8 = read.bytes.starts_with(text::kUtf8ByteOrderMark);
  topics::CloseDataFile(*file);
  return read;
}

DataFileText ReadNamedDataFile(std::string_view name,
                               const topics::NameSource& namedBy,
                               ReadRules rules) {
  topics::NameResolution found;
  int fd = topics::OpenDataFileByName(name, found, namedBy.encoding);
  if (fd < 0) {
    return {
        .failure = {.errorNumber = found.errorNumber,
                    .detail = topics::OpenFailureWords(name, namedBy, found)}};
  }
  int readError = 0;
  std::string bytes = TakeBytes(fd, readError);
  return ReadDataFile(std::move(bytes), topics::PathFromHere(found.path), rules,
                      readError);
}

DataFileText ReadDataFileAt(const std::string& path,
                            const std::string& shownName, ReadRules rules) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int systemError = errno;
    return {.shownName = shownName,
            .failure = {.errorNumber = topics::OpenErrorNumber(systemError),
                        .detail = {.place = shownName,
                                   .what = std::strerror(systemError)}}};
  }
  int readError = 0;
  std::string bytes = TakeBytes(fd, readError);
  return ReadDataFile(std::move(bytes), shownName, rules, readError);
}

bool ReadBytesAt(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int readError = 0;
  bytes = TakeBytes(fd, readError);
  return readError == 0;
}

std::optional<topics::TextPosition> PositionIn(DataFileText& file,
                                               std::size_t offset) {
  const std::string& bytes = file.bytes;
  if (offset > bytes.size()) return std::nullopt;
  std::vector<std::size_t>& starts = file.lineStarts;
  if (starts.empty()) starts = text::LineStarts(bytes);
  auto after = std::upper_bound(starts.begin(), starts.end(), offset);
  auto lineStart = static_cast<std::int64_t>(*(after - 1));
  text::TextEncoding encoding =
      file.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437;
  std::int64_t from = text::FirstColumnByte(
      lineStart, static_cast<std::int64_t>(offset), encoding);
  std::size_t characters = text::CharacterCount(
      std::string_view(bytes).substr(static_cast<std::size_t>(from),
                                     offset - static_cast<std::size_t>(from)),
      encoding);
  return topics::TextPosition{.line = static_cast<int>(after - starts.begin()),
                              .column = 1 + static_cast<int>(characters)};
}

std::string FailureLine(const topics::FileFailure& failure, Level level) {
  std::string message = console::ErrorMessage(failure.errorNumber);
  const console::Diagnostic& detail = failure.detail;
  if (!detail.what.empty()) message += ": " + detail.what;
  return MessageLine(
      {.file = detail.place.empty() ? "quillory-topic" : detail.place,
       .level = level,
       .text = message});
}

int ReportFailure(const topics::FileFailure& failure, std::FILE* err) {
  std::fprintf(err, "%s\n", FailureLine(failure, Level::Error).c_str());
  return 1;
}

std::string FewChoicesText(int count, const char* singular,
                           const char* plural) {
  return "only " + CountText(count, singular, plural) +
         ": each question shows four choices, so some stay empty";
}

std::string HiddenTopicsText(const DataFileText& list) {
  std::size_t shown = static_cast<std::size_t>(topics::kMaxTopics);
  if (list.firsts.size() <= shown) return {};
  std::string hidden;
  for (std::size_t i = shown; i < list.firsts.size(); ++i) {
    const std::string& name = list.firsts[i].text;
    if (!hidden.empty()) hidden += ", ";
    hidden += std::to_string(i + 1) + " \"" +
              (list.utf8 ? name : text::Utf8OfCodePage(name)) + "\"";
  }
  return "the menu shows the first 18 topics; it will not show topic " + hidden;
}

}  // namespace topic_tool
