// The field reader: bytes handed out one at a time from 512-byte blocks and
// cut into fields by blanks, commas, line ends and quotation marks.
#include "topics/data_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "topics/field_number.h"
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
constexpr int kEndMark = 0x1A;

enum class FieldKind { Integer, Text };

// Mapped bytes behind the reader are given back a stretch at a time, so
// that a large topic takes little more memory than its texts.
constexpr std::size_t kReleaseStretch = 256 * 1024;

// The read in progress fails with `errorNumber`: every later take meets
// the end, so that the collecting stops at once.
void Fail(DataFile& file, int errorNumber) {
  if (file.failing == 0) file.failing = errorNumber;
  file.filled = file.position;
}

// The mark stands at the very start.
void SkipByteOrderMark(DataFile& file) {
  file.markLookedFor = true;
  if (!file.bytes.starts_with(text::kUtf8ByteOrderMark)) return;
  file.encoding = text::TextEncoding::Utf8;
  file.taken = text::kUtf8ByteOrderMark.size();
}

// Fills the block with the next bytes of the file; false at its end, or
// where a read of the file failed.
bool FillBlock(DataFile& file) {
  if (!file.markLookedFor) SkipByteOrderMark(file);
  std::size_t left = file.bytes.size() - file.taken;
  int size = static_cast<int>(std::min<std::size_t>(kBlockSize, left));
  if (size == 0 && file.source.readError != 0) {
    Fail(file, file.source.readError);
    return false;
  }
  file.trail.blockStart = static_cast<std::int64_t>(file.taken);
  std::memcpy(file.buffer, file.bytes.data() + file.taken, size);
  file.taken += size;
  if (file.source.mapping != nullptr &&
      file.taken - file.source.released >= 2 * kReleaseStretch) {
    ReleaseBytesBefore(file.source, file.taken - kReleaseStretch);
  }
  file.buffer[size] = kNul;
  file.filled = size;
  file.position = 0;
  return size > 0;
}

int TakeByteSlowly(DataFile& file) {
  for (;;) {
    if (file.atEnd || file.failing != 0) return kEnd;
    if (file.position == file.filled && !FillBlock(file)) {
      if (file.failing == 0) file.atEnd = true;
      return kEnd;
    }
    int byte = file.buffer[file.position];
    if (byte == kEndMark) {
      file.atEnd = true;
      return kEnd;
    }
    ++file.position;
    if (byte != kNul) return byte;
  }
}

// The next byte, or kEnd at the end of the bytes or at an end mark, which
// stays unread. A NUL is dropped here, so no stage ever sees one.
inline int TakeByte(DataFile& file) {
  if (file.position < file.filled) {
    int byte = file.buffer[file.position];
    if (byte != kNul && byte != kEndMark) {
      ++file.position;
      return byte;
    }
  }
  return TakeByteSlowly(file);
}

// REQUIRES: the last take handed out a byte. It still sits just before
// `position`, since a refill only happens when a byte is taken.
void PutBack(DataFile& file) { --file.position; }

void Collect(DataFile& file, int byte) {
  if (file.collected.size() >= kMaxFieldBytes) {
    return Fail(file, console::kIllegalFunctionCall);
  }
  file.collected.push_back(static_cast<char>(byte));
}

// The bytes that end a run of ordinary bytes, besides the NUL that follows
// the valid bytes of a block. NUL and the end mark end every run, so that
// TakeByte deals with them.
constexpr const char* kTextStops = ",\r\n\x1a";
constexpr const char* kIntegerStops = ",\r\n \x1a";
constexpr const char* kQuotedStops = "\"\x1a";

// Collects the ordinary bytes that follow in the block at once, as taking
// them one by one would. Returns whether there were any.
bool CollectRun(DataFile& file, const char* stops) {
  const char* block = reinterpret_cast<const char*>(file.buffer);
  int start = file.position;
  int end = start + static_cast<int>(std::strcspn(block + start, stops));
  if (end == start) return false;
  if (file.collected.size() + (end - start) > kMaxFieldBytes) {
    Fail(file, console::kIllegalFunctionCall);
    return false;
  }
  file.collected.append(block + start, end - start);
  file.position = end;
  return true;
}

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

// The opening quotation mark is collected; the closing one is not.
void CollectQuoted(DataFile& file) {
  Collect(file, kQuote);
  for (;;) {
    CollectRun(file, kQuotedStops);
    int byte = TakeByte(file);
    if (byte == kQuote) return;
    if (byte == kEnd) {
      if (file.failing == 0) file.trail.openQuote = file.trail.fieldStart;
      return;
    }
    Collect(file, byte);
  }
}

// Collects from `byte` on up to the byte that ends the field. Returns true
// when a blank ended an integer field, which leaves a separator to skip.
// LF alone and LF CR are not line ends: the field runs on over them.
bool CollectUnquoted(DataFile& file, FieldKind kind, int byte) {
  const char* stops = kind == FieldKind::Integer ? kIntegerStops : kTextStops;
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
    if (CollectRun(file, stops)) afterLf = false;
    byte = TakeByte(file);
  }
}

// Leaves the field's bytes in file.collected and the file at the next field;
// false when the read failed, with the error in file.failing.
bool CollectField(DataFile& file, FieldKind kind) {
  file.failing = 0;
  if (file.collected.capacity() < kMaxFieldBytes) {
    try {
      file.collected.reserve(kMaxFieldBytes);
    } catch (const std::bad_alloc&) {
      Fail(file, console::kOutOfStringSpace);
      return false;
    }
  }
  file.collected.clear();
  int byte = TakeByte(file);
  while (byte == kBlank) byte = TakeByte(file);
  if (file.failing != 0) return false;
  if (byte == kEnd) {
    // The end mark, if that is what ended the data, stays in the block for
    // the words of the failure.
    file.trail.fieldStart = ReaderOffset(file);
    file.failing = console::kInputPastEndOfFile;
    return false;
  }
  // The byte just taken sits right before `position`.
  file.trail.fieldStart = ReaderOffset(file) - 1;
  if (byte == kCr && file.trail.emptyAtLineEnd < 0) {
    file.trail.emptyAtLineEnd = file.trail.fieldStart;
  }
  if (kind == FieldKind::Text && byte == kQuote) {
    CollectQuoted(file);
    if (file.failing == 0) SkipSeparator(file);
  } else if (CollectUnquoted(file, kind, byte) && file.failing == 0) {
    SkipSeparator(file);
  }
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
  LoadFileBytes(fd, file.source);
  CloseFileDescriptor(fd);
  file.bytes = std::string_view(reinterpret_cast<const char*>(file.source.data),
                                file.source.size);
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

// The text of the next field into `text`; false once the read fails, which
// `file` then tells. A read that succeeds makes no failure value: the
// program's load reads tens of thousands of fields.
bool TakeText(DataFile& file, Field field, std::string& text) {
  file.trail.field = field;
  if (!CollectField(file, FieldKind::Text)) return false;
  try {
    // Assigned, so that a caller that reads into one text reuses its room.
    text.assign(FieldText(file.collected));
  } catch (const std::bad_alloc&) {
    file.failing = console::kOutOfStringSpace;
    return false;
  }
  return true;
}

}  // namespace

FileFailure ReadText(DataFile& file, Field field, std::string& text) {
  if (TakeText(file, field, text)) return {};
  return FailureOf(file);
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
  FreeLoadedBytes(file.source);
  file.bytes = {};
  file.taken = 0;
  file.open = false;
  file.filled = 0;
  file.position = 0;
  file.atEnd = false;
  file.failing = 0;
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
  // TakeText's steps, with the text made where it is returned: the load's
  // one copy of each field.
  file.trail.field = field;
  if (CollectField(file, FieldKind::Text)) {
    try {
      return std::string(FieldText(file.collected));
    } catch (const std::bad_alloc&) {
      file.failing = console::kOutOfStringSpace;
    }
  }
  FileFailure failure = FailureOf(file);
  console::FatalError(failure.errorNumber, where, std::move(failure.detail));
}

Table<std::string> MakeTextTable(int count, DataFile& countFrom,
                                 std::source_location where) {
  FileFailure failure = CountFailure(countFrom, count);
  if (failure) {
    console::FatalError(failure.errorNumber, where, std::move(failure.detail));
  }
  Table<std::string> table;
  try {
    table.items.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    console::FatalError(console::kOutOfMemory, where,
                        CountFailureWords(countFrom, console::kOutOfMemory));
  }
  return table;
}

std::int64_t ReaderOffset(const DataFile& file) {
  return file.trail.blockStart + file.position;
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
