// The field reader: fields cut out of a file's bytes in place by blanks,
// commas, line ends and quotation marks. A field whose bytes stand as one
// run is found with one scan and handed out as a view; a field that drops
// bytes (NULs, LFs in an unquoted text), an integer, or one past the limit
// is taken a byte at a time into a copy.
#include "topics/data_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "topics/field_number.h"
#include "topics/field_scan.h"
#include "topics/file_access.h"
#include "topics/read_failure.h"

namespace topics {
namespace {

constexpr int kEnd = -1;
constexpr int kBlank = 0x20;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kComma = 0x2C;
constexpr int kQuote = 0x22;
constexpr int kNul = 0x00;

// Files were once read in blocks of this size, and a field that runs past
// the limit stops where that reading stopped: at the start of the run it
// could not take whole, and a run never went on past a block's end. The
// reports of such fields, which say how the lines up to that point end,
// stay as they were.
constexpr std::size_t kStepBytes = 512;

enum class FieldKind { Integer, Text };

// The read in progress fails with `errorNumber`: every later take meets
// the end, so that the collecting stops at once.
void Fail(DataFile& file, int errorNumber) {
  if (file.failing == 0) file.failing = errorNumber;
}

// The mark stands at the very start. Where a read fails right after the
// mark, the reader is said to stand before it, as it always has been.
void SkipByteOrderMark(DataFile& file) {
  file.markLookedFor = true;
  file.limit = file.bytes.size();
  if (!file.bytes.starts_with(text::kUtf8ByteOrderMark)) return;
  file.encoding = text::TextEncoding::Utf8;
  if (file.bytes.size() == text::kUtf8ByteOrderMark.size() &&
      file.source.readError != 0) {
    file.limit = 0;
  } else {
    file.offset = text::kUtf8ByteOrderMark.size();
  }
}

// Where the bytes after the mark begin: the steps of kStepBytes count from
// there.
std::size_t FirstDataByte(const DataFile& file) {
  return file.encoding == text::TextEncoding::Utf8
             ? text::kUtf8ByteOrderMark.size()
             : 0;
}

int TakeByteSlowly(DataFile& file) {
  if (!file.markLookedFor) SkipByteOrderMark(file);
  for (;;) {
    if (file.atEnd || file.failing != 0) return kEnd;
    if (file.offset >= file.limit) {
      if (file.source.readError != 0) {
        Fail(file, file.source.readError);
      } else {
        file.atEnd = true;
      }
      return kEnd;
    }
    auto byte = static_cast<unsigned char>(file.bytes[file.offset]);
    if (byte == kEndMark) {
      file.atEnd = true;
      return kEnd;
    }
    ++file.offset;
    if (byte != kNul) return byte;
  }
}

// The next byte, or kEnd at the end of the bytes or at an end mark, which
// stays unread. A NUL is dropped here, so no stage ever sees one. Until the
// mark has been looked for, `limit` sends every take the slow way.
inline int TakeByte(DataFile& file) {
  if (file.offset < file.limit && file.failing == 0) {
    auto byte = static_cast<unsigned char>(file.bytes[file.offset]);
    if (byte != kNul && byte != kEndMark) {
      ++file.offset;
      return byte;
    }
  }
  return TakeByteSlowly(file);
}

// REQUIRES: the last take handed out a byte, which sits just before
// `offset`.
void PutBack(DataFile& file) { --file.offset; }

// A CR has ended a line: an LF right after it belongs to the same line end.
void FinishLineEnd(DataFile& file) {
  int next = TakeByte(file);
  if (next != kEnd && next != kLf) PutBack(file);
}

// After a quoted field or a blank-ended integer: blanks, then one comma or
// line end. Anything else begins the next field.
void SkipSeparator(DataFile& file) {
  int byte = TakeByte(file);
  while (byte == kBlank) byte = TakeByte(file);
  if (byte == kEnd || byte == kComma) return;
  if (byte == kCr) {
    FinishLineEnd(file);
    return;
  }
  PutBack(file);
}

// A byte at a time, into `copied` -----------------------------------------

void Collect(DataFile& file, int byte) {
  if (file.copied.size() >= kMaxFieldBytes) {
    return Fail(file, console::kIllegalFunctionCall);
  }
  file.copied.push_back(static_cast<char>(byte));
}

// Collects the ordinary bytes that follow at once, up to a byte of
// `kStops`, a NUL or the end of the step the last byte taken stands in, as
// taking them one by one would. Returns whether there were any.
template <char... kStops>
bool CollectRun(DataFile& file) {
  std::size_t first = FirstDataByte(file);
  std::size_t stepEnd =
      first + ((file.offset - 1 - first) / kStepBytes + 1) * kStepBytes;
  const char* from = file.bytes.data() + file.offset;
  const char* end =
      file.bytes.data() + std::min({stepEnd, file.limit, file.bytes.size()});
  std::size_t size = static_cast<std::size_t>(
      FindFirstOf<kStops..., '\0', kEndMark>(from, end) - from);
  if (size == 0) return false;
  if (file.copied.size() + size > kMaxFieldBytes) {
    Fail(file, console::kIllegalFunctionCall);
    return false;
  }
  file.copied.append(from, size);
  file.offset += size;
  return true;
}

// The opening quotation mark is collected; the closing one is not.
void CollectQuoted(DataFile& file) {
  Collect(file, kQuote);
  for (;;) {
    CollectRun<'"'>(file);
    int byte = TakeByte(file);
    if (byte == kQuote) return;
    if (byte == kEnd) {
      if (file.failing == 0) file.trail.openQuote = file.trail.fieldStart;
      return;
    }
    Collect(file, byte);
  }
}

bool CollectRunOf(DataFile& file, FieldKind kind) {
  return kind == FieldKind::Integer ? CollectRun<',', '\r', '\n', ' '>(file)
                                    : CollectRun<',', '\r', '\n'>(file);
}

// Collects from `byte` on up to the byte that ends the field. Returns true
// when a blank ended an integer field, which leaves a separator to skip.
// LF alone and LF CR are not line ends: the field runs on over them.
bool CollectUnquoted(DataFile& file, FieldKind kind, int byte) {
  bool afterLf = false;
  for (;;) {
    if (byte == kEnd || byte == kComma) return false;
    if (byte == kBlank && kind == FieldKind::Integer) return true;
    if (byte == kCr && !afterLf) {
      FinishLineEnd(file);
      return false;
    }
    if (byte == kCr) {
      afterLf = false;
    } else {
      afterLf = byte == kLf;
      if (byte != kLf || kind == FieldKind::Integer) Collect(file, byte);
    }
    if (CollectRunOf(file, kind)) afterLf = false;
    byte = TakeByte(file);
  }
}

// The field whose first byte sits just before `offset`, taken a byte at a
// time. Returns whether a separator is left to skip.
bool CopyField(DataFile& file, FieldKind kind, int byte) {
  if (file.copied.capacity() < kMaxFieldBytes) {
    try {
      file.copied.reserve(kMaxFieldBytes);
    } catch (const std::bad_alloc&) {
      Fail(file, console::kOutOfStringSpace);
      return false;
    }
  }
  file.copied.clear();
  bool separatorLeft = true;
  if (kind == FieldKind::Text && byte == kQuote) {
    CollectQuoted(file);
  } else {
    separatorLeft = CollectUnquoted(file, kind, byte);
  }
  file.collected = file.copied;
  return separatorLeft;
}

// In place ------------------------------------------------------------------

// An unquoted text from `start` up to its comma, CR or end, when no byte of
// it is dropped and it keeps to the limit; the file then stands after the
// field. False, with nothing taken, otherwise.
bool ViewUnquoted(DataFile& file, std::size_t start) {
  const char* from = file.bytes.data() + start;
  const char* stop = FindFirstOf<',', '\r', '\n', '\0', kEndMark>(
      from, file.bytes.data() + file.limit);
  auto size = static_cast<std::size_t>(stop - from);
  std::size_t at = start + size;
  if (size > kMaxFieldBytes) return false;
  if (at < file.limit && (*stop == '\n' || *stop == '\0')) return false;
  file.collected = std::string_view(from, size);
  file.offset = at;
  int byte = TakeByte(file);
  if (byte == kCr) FinishLineEnd(file);
  return true;
}

// A quoted text from its quotation mark at `start`, as ViewUnquoted.
bool ViewQuoted(DataFile& file, std::size_t start) {
  const char* from = file.bytes.data() + start;
  const char* stop = FindFirstOf<'"', '\0', kEndMark>(
      from + 1, file.bytes.data() + file.limit);
  auto size = static_cast<std::size_t>(stop - from);
  std::size_t at = start + size;
  if (size > kMaxFieldBytes) return false;
  if (at < file.limit && *stop == '\0') return false;
  file.collected = std::string_view(from, size);
  file.quotedInPlace = true;
  file.offset = at;
  if (TakeByte(file) == kEnd && file.failing == 0) {
    file.trail.openQuote = file.trail.fieldStart;
  }
  return true;
}

// The field from `byte`, just taken: in place where it can be, else copied.
// Returns whether a separator is left to skip.
bool TakeField(DataFile& file, FieldKind kind, int byte) {
  std::size_t start = file.offset - 1;
  if (kind == FieldKind::Text && byte == kQuote) {
    return ViewQuoted(file, start) || CopyField(file, kind, byte);
  }
  if (kind == FieldKind::Text && ViewUnquoted(file, start)) return false;
  return CopyField(file, kind, byte);
}

// Leaves the field's bytes in file.collected and the file at the next field;
// false when the read failed, with the error in file.failing.
bool CollectField(DataFile& file, FieldKind kind) {
  file.failing = 0;
  file.collected = {};
  file.quotedInPlace = false;
  int byte = TakeByte(file);
  while (byte == kBlank) byte = TakeByte(file);
  if (file.failing != 0) return false;
  if (byte == kEnd) {
    // The end mark, if that is what ended the data, stays unread for the
    // words of the failure.
    file.trail.fieldStart = ReaderOffset(file);
    file.failing = console::kInputPastEndOfFile;
    return false;
  }
  // The byte just taken sits right before `offset`.
  file.trail.fieldStart = ReaderOffset(file) - 1;
  if (byte == kCr && file.trail.emptyAtLineEnd < 0) {
    file.trail.emptyAtLineEnd = file.trail.fieldStart;
  }
  if (TakeField(file, kind, byte) && file.failing == 0) SkipSeparator(file);
  return file.failing == 0;
}

// The failure of the read in progress, with its words.
FileFailure FailureOf(DataFile& file) {
  int errorNumber = file.failing;
  file.failing = 0;
  console::Diagnostic detail = ReadFailureWords(file, errorNumber);
  return {.errorNumber = errorNumber,
          .offset = IsFieldFailure(errorNumber) ? FieldStart(file)
                                                : ReaderOffset(file),
          .detail = std::move(detail)};
}

// The text of a field: leading blanks, TABs and LFs go; then either the
// bytes between quotation marks, or the rest without its trailing blanks.
std::string_view FieldText(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start);
  if (bytes.front() == '"') {
    bytes.remove_prefix(1);
    return bytes.substr(0, bytes.find('"'));
  }
  return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
}

}  // namespace

FileFailure OpenNamedFile(DataFile& file, std::string_view name,
                          const NameSource& namedBy) {
  CloseDataFile(file);
  NameResolution found;
  int fd = OpenDataFileByName(name, found, namedBy.encoding);
  if (fd < 0) {
    return {.errorNumber = found.errorNumber,
            .detail = OpenFailureWords(name, namedBy, found)};
  }
  // A file that shrinks while it is read just has fewer bytes: the reader
  // runs out of them as it would at any other end.
  if (!ReadFileBytes(fd, file.source.bytes)) {
    file.source.readError = ReadErrorNumber(file.source.bytes.systemError);
  }
  CloseFileDescriptor(fd);
  file.bytes = file.source.bytes.View();
  file.open = true;
  file.trail.shownName = PathFromHere(found.path);
  return {};
}

void ReadFromBytes(DataFile& file, std::string_view bytes,
                   std::string shownName) {
  CloseDataFile(file);
  file.bytes = bytes;
  file.open = true;
  file.trail.shownName = std::move(shownName);
}

FileFailure ReadInteger(DataFile& file, Field field, std::int16_t& value) {
  file.trail.field = field;
  if (!CollectField(file, FieldKind::Integer)) return FailureOf(file);
  IntegerValue integer = IntegerFieldValue(file.collected);
  if (integer.errorNumber != 0) {
    file.failing = integer.errorNumber;
    return FailureOf(file);
  }
  if (IsCount(field)) {
    file.trail.count = integer.value;
    file.trail.countStart = file.trail.fieldStart;
  }
  value = integer.value;
  return {};
}

namespace {

// The text of the next field; false once the read fails, which `file` then
// tells. A read that succeeds makes no failure value: the program's load
// reads tens of thousands of fields.
bool TakeText(DataFile& file, Field field, std::string_view& text) {
  file.trail.field = field;
  if (!CollectField(file, FieldKind::Text)) return false;
  text =
      file.quotedInPlace ? file.collected.substr(1) : FieldText(file.collected);
  return true;
}

}  // namespace

FileFailure ReadText(DataFile& file, Field field, std::string& text) {
  std::string_view view;
  if (TakeText(file, field, view)) {
    try {
      // Assigned, so that a caller that reads into one text reuses its room.
      text.assign(view);
      return {};
    } catch (const std::bad_alloc&) {
      file.failing = console::kOutOfStringSpace;
    }
  }
  return FailureOf(file);
}

FileFailure ReadTextView(DataFile& file, Field field, std::string_view& text) {
  if (TakeText(file, field, text)) return {};
  return FailureOf(file);
}

bool InFileBytes(const DataFile& file, std::string_view text) {
  const char* start = file.bytes.data();
  return text.data() >= start &&
         text.data() + text.size() <= start + file.bytes.size() &&
         start != nullptr;
}

FileFailure CountFailure(DataFile& countFrom, int count) {
  if (count >= 1) return {};
  std::int64_t at = countFrom.trail.countStart >= 0 ? countFrom.trail.countStart
                                                    : FieldStart(countFrom);
  return {
      .errorNumber = console::kSubscriptOutOfRange,
      .offset = at,
      .detail = CountFailureWords(countFrom, console::kSubscriptOutOfRange)};
}

void CloseDataFile(DataFile& file) {
  file.source = DataSource{};
  file.bytes = {};
  file.offset = 0;
  file.limit = 0;
  file.open = false;
  file.atEnd = false;
  file.failing = 0;
  file.collected = {};
  file.encoding = text::TextEncoding::CodePage437;
  file.markLookedFor = false;
  file.trail = ReadTrail{};
}

void OpenDataFile(DataFile& file, std::string_view name,
                  const NameSource& namedBy, std::source_location where) {
  FileFailure failure = OpenNamedFile(file, name, namedBy);
  if (failure) {
    console::FatalError(failure.errorNumber, where, std::move(failure.detail));
  }
}

std::int16_t ReadIntegerField(DataFile& file, Field field,
                              std::source_location where) {
  std::int16_t value = 0;
  FileFailure failure = ReadInteger(file, field, value);
  if (failure) {
    console::FatalError(failure.errorNumber, where, std::move(failure.detail));
  }
  return value;
}

std::string ReadTextField(DataFile& file, Field field,
                          std::source_location where) {
  std::string_view text = ReadTextFieldView(file, field, where);
  try {
    return std::string(text);
  } catch (const std::bad_alloc&) {
    file.failing = console::kOutOfStringSpace;
  }
  FileFailure failure = FailureOf(file);
  console::FatalError(failure.errorNumber, where, std::move(failure.detail));
}

std::string_view ReadTextFieldView(DataFile& file, Field field,
                                   std::source_location where) {
  std::string_view text;
  if (TakeText(file, field, text)) return text;
  FileFailure failure = FailureOf(file);
  console::FatalError(failure.errorNumber, where, std::move(failure.detail));
}

namespace {

template <typename T>
Table<T> MakeFieldTable(int count, DataFile& countFrom,
                        std::source_location where) {
  FileFailure failure = CountFailure(countFrom, count);
  if (failure) {
    console::FatalError(failure.errorNumber, where, std::move(failure.detail));
  }
  Table<T> table;
  try {
    table.items.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    console::FatalError(console::kOutOfMemory, where,
                        CountFailureWords(countFrom, console::kOutOfMemory));
  }
  return table;
}

}  // namespace

Table<std::string> MakeTextTable(int count, DataFile& countFrom,
                                 std::source_location where) {
  return MakeFieldTable<std::string>(count, countFrom, where);
}

Table<std::string_view> MakeViewTable(int count, DataFile& countFrom,
                                      std::source_location where) {
  return MakeFieldTable<std::string_view>(count, countFrom, where);
}

std::int64_t ReaderOffset(const DataFile& file) {
  return static_cast<std::int64_t>(file.offset);
}

std::int64_t FieldStart(const DataFile& file) { return file.trail.fieldStart; }

std::optional<TextPosition> PositionAt(DataFile& file, std::int64_t offset) {
  if (!file.open) return std::nullopt;
  return AdvanceLineCursor(file.trail.lines, file.bytes, offset, file.encoding);
}

const std::string& ShownName(const DataFile& file) {
  return file.trail.shownName;
}

}  // namespace topics
