// Data files through the program's field reader.
#include "topic_tool/files/topic_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/byte_scan.h"
#include "text/code_page_text.h"
#include "text/text_encoding.h"
#include "text/text_position.h"
#include "topics/file_access.h"
#include "topics/file_bytes.h"
#include "topics/read_failure.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Reads the next field into `texts`, placed; false when it failed. A text
// that is not the very bytes of the file goes to `copies`.
bool ReadPlaced(topics::DataFile& file, topics::Field field,
                std::deque<std::string>& copies, std::vector<PlacedText>& texts,
                DataFileText& read) {
  std::string_view text;
  read.failure = topics::ReadTextView(file, field, text);
  if (read.failure) return false;
  // A deque never moves the strings it already holds when one is added at its end, so views into
  // earlier copies stay valid. In a vector, growth would move them and break the views of short
  // strings, whose characters lie inside the string object itself.
  if (!topics::InFileBytes(file, text)) text = copies.emplace_back(text);
  PlacedText& placed = texts.emplace_back();
  placed.data = text.data();
  placed.size = static_cast<std::uint32_t>(text.size());
  placed.start = static_cast<std::uint32_t>(topics::FieldStart(file));
  placed.end = static_cast<std::uint32_t>(topics::ReaderOffset(file));
  // Set only once a field has been read, so after a failure it still names the last good field;
  // where the failed one began is kept apart in `failedFieldStart`.
  read.lastFieldStart = placed.start;
  return true;
}

void ReadFields(topics::DataFile& file, ReadRules rules,
                std::deque<std::string>& copies, DataFileText& read) {
  bool list = rules.kind == DataKind::List;
  read.failure = topics::ReadInteger(
      file, list ? topics::kCountOfTopics : topics::kCountOfTerms, read.count);
  read.utf8 = file.encoding == text::TextEncoding::Utf8;
  if (read.failure) return;
  read.countStart = static_cast<std::size_t>(topics::FieldStart(file));
  read.lastFieldStart = read.countStart;
  read.countBytes = file.collected;
  if (rules.countMakesTable) {
    // A list of 25 topics asks for tables for only 18 here, though the loop below still reads all
    // 25 records.
    int tables = list ? std::min(read.count, topics::kMaxTopics) : read.count;
    read.failure = topics::CountFailure(file, tables);
    if (read.failure) return;
  }
  using topics::FieldRole;
  // With `countMakesTable` off a negative count can get this far. It has to become 0 before the
  // casts below, which would turn -1 into an enormous size to reserve.
  int count = std::max<int>(read.count, 0);
  read.firsts.reserve(static_cast<std::size_t>(count));
  read.seconds.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    // The second read is tried only when the first succeeded. If the definition of record 3 fails,
    // `firsts` has 3 entries and `seconds` has 2, so `seconds.size()` is the number of whole
    // records. The early return also leaves `end` at 0 and `endMet` false.
    if (!ReadPlaced(file, {list ? FieldRole::TopicName : FieldRole::Term, i},
                    copies, read.firsts, read) ||
        !ReadPlaced(file,
                    {list ? FieldRole::TopicFile : FieldRole::Definition, i},
                    copies, read.seconds, read))
      return;
  }
  read.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  read.endMet = file.atEnd;
}

// The bytes of the file open on `fd`, which it closes. A read that failed
// is met by the reader where the bytes end, as the program meets it; a file
// that changed while it was read is a failure of its own.
std::shared_ptr<HeldBytes> HoldFile(int fd, const std::string& shownName,
                                    int& readError,
                                    topics::FileFailure& failure) {
  auto held = std::make_shared<HeldBytes>();
  bool read = topics::ReadFileBytes(fd, held->read);
  close(fd);
  // Lack of memory says nothing about the file, so it is thrown rather than passed on as a read
  // error.
  if (!read && held->read.systemError == ENOMEM) throw std::bad_alloc();
  // Written only on failure: callers start `readError` at 0, and that value stands for a read that
  // went well.
  if (!read) readError = topics::ReadErrorNumber(held->read.systemError);
  if (held->read.changed) {
    failure = {.errorNumber = console::kDeviceIoError,
               .detail = {.place = shownName,
                          .what = "the file changed while it was read; "
                                  "try again once nothing writes to it"}};
  }
  return held;
}

DataFileText ReadHeld(std::shared_ptr<HeldBytes> held, std::string shownName,
                      ReadRules rules, int readError) {
  DataFileText read{.shownName = std::move(shownName)};
  // The view points into the object that `held` owns on the heap, so it and the placed texts
  // survive moving or copying the result, as long as `keep` goes along with them.
  read.bytes =
      held->read.data ? held->read.View() : std::string_view(held->given);
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, read.bytes, read.shownName);
  // Has to be in place before the fields are read, since it is the reader that meets this error
  // where the bytes run out.
  file->source.readError = readError;
  ReadFields(*file, rules, held->copies, read);
  // Handed over only now, because ReadFields still adds to `held->copies`, while `keep` gives
  // access to const bytes only.
  read.keep = std::move(held);
  if (read.failure) {
    // Taken from the reader while it is still open; CloseDataFile comes after the last use of its
    // state.
    read.failedField = file->trail.field;
    read.failedFieldStart = static_cast<std::size_t>(topics::FieldStart(*file));
  }
  // The mark alone decides in the end: this replaces the value ReadFields took from the reader's
  // encoding.
  read.utf8 = read.bytes.starts_with(text::kUtf8ByteOrderMark);
  topics::CloseDataFile(*file);
  return read;
}

}  // namespace

DataFileText ReadDataFile(std::string bytes, std::string shownName,
                          ReadRules rules, int readError) {
  auto held = std::make_shared<HeldBytes>();
  // Moved to its final place before ReadHeld makes a view of it. A short string keeps its
  // characters inside itself, so a view taken before the move would point at the old object.
  held->given = std::move(bytes);
  return ReadHeld(std::move(held), std::move(shownName), rules, readError);
}

DataFileText ReadDataFileBytes(topics::FileBytes bytes, std::string shownName,
                               ReadRules rules) {
  auto held = std::make_shared<HeldBytes>();
  held->read = std::move(bytes);
  return ReadHeld(std::move(held), std::move(shownName), rules, 0);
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
  std::string shownName = topics::PathFromHere(found.path);
  int readError = 0;
  topics::FileFailure failure;
  std::shared_ptr<HeldBytes> held = HoldFile(fd, shownName, readError, failure);
  // A file that changed is not parsed at all: the result carries the name and the failure, without
  // bytes or records.
  if (failure) return {.shownName = shownName, .failure = failure};
  return ReadHeld(std::move(held), std::move(shownName), rules, readError);
}

DataFileText ReadDataFileAt(const std::string& path,
                            const std::string& shownName, ReadRules rules) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because the string copies made for the result could change errno.
    int systemError = errno;
    return {.shownName = shownName,
            .failure = {.errorNumber = topics::OpenErrorNumber(systemError),
                        .detail = {.place = shownName,
                                   .what = std::strerror(systemError)}}};
  }
  int readError = 0;
  topics::FileFailure failure;
  std::shared_ptr<HeldBytes> held = HoldFile(fd, shownName, readError, failure);
  if (failure) return {.shownName = shownName, .failure = failure};
  return ReadHeld(std::move(held), shownName, rules, readError);
}

// Stricter than HoldFile: a read that fails partway is refused here, not parsed up to where it
// stopped. `bytes` may have been written to even when this returns false.
bool ReadWholeFile(const std::string& path, topics::FileBytes& bytes,
                   std::string& why) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool read = fd >= 0 && topics::ReadFileBytes(fd, bytes);
  // Picked up before close, which may set errno itself. After a successful open the error comes
  // from `bytes.systemError` instead.
  int readError = fd < 0 ? errno : bytes.systemError;
  if (fd >= 0) close(fd);
  if (!read && readError == ENOMEM) throw std::bad_alloc();
  if (read && !bytes.changed) return true;
  why = read ? "changed while it was read (cut short or written to); try "
               "again once nothing writes to it"
             : std::string("cannot be read: ") + std::strerror(readError);
  return false;
}

namespace {

// The place of `offset`, looked for from `line`, the line of the place
// asked for before (from 0), which is set to this one's.
std::optional<topics::TextPosition> PositionFrom(const DataFileText& file,
                                                 std::size_t offset,
                                                 std::size_t& line) {
  std::string_view bytes = file.bytes;
  // An offset equal to the size is allowed: it is the place just after the last byte, where a
  // failure at the end of the data stands.
  if (offset > bytes.size()) return std::nullopt;
  const std::vector<std::size_t>& starts = file.lineStarts;
  // A place at or after the last one is looked for from there, first a
  // few lines on, since the next place is mostly near.
  if (line >= starts.size() || starts[line] > offset) line = 0;
  for (int step = 0;
       step < 4 && line + 1 < starts.size() && starts[line + 1] <= offset;
       ++step)
    ++line;
  if (line + 1 < starts.size() && starts[line + 1] <= offset) {
    line = static_cast<std::size_t>(
        std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(line),
                         starts.end(), offset) -
        starts.begin() - 1);
  }
  auto lineStart = static_cast<std::int64_t>(starts[line]);
  text::TextEncoding encoding =
      file.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437;
  std::int64_t from = text::FirstColumnByte(
      lineStart, static_cast<std::int64_t>(offset), encoding);
  // Columns count characters, not bytes, so the encoding matters: with three characters between
  // `from` and the offset, the column is 4.
  std::size_t characters = text::CharacterCount(
      bytes.substr(static_cast<std::size_t>(from),
                   offset - static_cast<std::size_t>(from)),
      encoding);
  return topics::TextPosition{.line = static_cast<int>(line + 1),
                              .column = 1 + static_cast<int>(characters)};
}

}  // namespace

std::optional<topics::TextPosition> PositionIn(DataFileText& file,
                                               std::size_t offset) {
  // The line starts are worked out once and kept, which is why `file` is not const. `bytes` must
  // not be replaced afterwards, or the starts would belong to other text.
  if (file.lineStarts.empty()) file.lineStarts = text::LineStarts(file.bytes);
  return PositionFrom(file, offset, file.lastLine);
}

Message FailureMessage(const topics::FileFailure& failure, Level level) {
  std::string message = console::ErrorMessage(failure.errorNumber);
  const console::Diagnostic& detail = failure.detail;
  if (!detail.what.empty()) message += ": " + detail.what;
  return {.file = detail.place, .level = level, .text = std::move(message)};
}

std::string FailureLine(const topics::FileFailure& failure, Level level) {
  return MessageLine(FailureMessage(failure, level));
}

void ReportFailure(const topics::FileFailure& failure,
                   Diagnostics& diagnostics) {
  Report(diagnostics, FailureMessage(failure, Level::Error));
}

std::string FewChoicesText(int count, const char* singular,
                           const char* plural) {
  // The count is not compared with kChoices here; the caller decides whether the warning applies.
  return "only " + CountText(count, singular, plural) +
         ": each question shows four choices, so some stay empty";
}

std::string HiddenTopicsText(const DataFileText& list) {
  std::size_t shown = static_cast<std::size_t>(topics::kMaxTopics);
  // Counts `firsts`, so a topic whose record was cut off after its name is still among the hidden
  // ones.
  if (list.firsts.size() <= shown) return {};
  std::string hidden;
  for (std::size_t i = shown; i < list.firsts.size(); ++i) {
    std::string name(list.firsts[i].Text());
    if (!hidden.empty()) hidden += ", ";
    // Numbered from 1, as the list is: with 20 topics, indexes 18 and 19 come out as 19 and 20,
    // each followed by its quoted name, in UTF-8 whatever the list's own encoding.
    hidden += std::to_string(i + 1) + " \"" +
              (list.utf8 ? name : text::Utf8OfCodePage(name)) + "\"";
  }
  // The 18 is written out here while the test above uses kMaxTopics, so the two have to change
  // together.
  return "the menu shows the first 18 topics; it will not show topic " + hidden;
}

}  // namespace topic_tool
