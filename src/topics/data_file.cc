// The field reader: bytes handed out one at a time from 512-byte blocks and
// cut into fields by blanks, commas, line ends and quotation marks.
#include "topics/data_file.h"

#include <algorithm>
#include <cstring>
#include <new>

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

// Ends the program, naming the statement that the read serves, and telling
// on standard error where the reader stood and what it was reading.
[[noreturn]] void Fail(DataFile& file, int errorNumber) {
  console::FatalError(errorNumber, file.caller, ReadFailure(file, errorNumber));
}

// The mark stands at the very start, so the first read holds it whole (a
// regular file gives all it has).
void SkipByteOrderMark(DataFile& file) {
  file.markLookedFor = true;
  std::string_view start(reinterpret_cast<const char*>(file.readAhead),
                         file.readAheadFilled);
  if (!start.starts_with(text::kUtf8ByteOrderMark)) return;
  file.encoding = text::TextEncoding::Utf8;
  file.readAheadPosition = text::kUtf8ByteOrderMark.size();
}

// Fills the block with the next bytes of the file; false at its end.
bool FillBlock(DataFile& file) {
  if (file.readAheadPosition == file.readAheadFilled) {
    int errorNumber = 0;
    int got =
        ReadFileBlock(file.fd, file.readAhead, kReadAheadSize, errorNumber);
    if (got < 0) Fail(file, errorNumber);
    file.trail.readAheadStart += file.readAheadFilled;
    file.readAheadFilled = got;
    file.readAheadPosition = 0;
    if (!file.markLookedFor) SkipByteOrderMark(file);
  }
  int size =
      std::min(kBlockSize, file.readAheadFilled - file.readAheadPosition);
  file.trail.blockStart = file.trail.readAheadStart + file.readAheadPosition;
  std::memcpy(file.buffer, file.readAhead + file.readAheadPosition, size);
  file.readAheadPosition += size;
  file.buffer[size] = kNul;
  file.filled = size;
  file.position = 0;
  return size > 0;
}

int TakeByteSlowly(DataFile& file) {
  for (;;) {
    if (file.atEnd) return kEnd;
    if (file.position == file.filled && !FillBlock(file)) {
      file.atEnd = true;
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
    Fail(file, console::kIllegalFunctionCall);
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
      file.trail.openQuote = file.trail.fieldStart;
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

// Leaves the field's bytes in file.collected and the file at the next field.
void CollectField(DataFile& file, FieldKind kind) {
  if (file.collected.capacity() < kMaxFieldBytes) {
    try {
      file.collected.reserve(kMaxFieldBytes);
    } catch (const std::bad_alloc&) {
      Fail(file, console::kOutOfStringSpace);
    }
  }
  file.collected.clear();
  int byte = TakeByte(file);
  while (byte == kBlank) byte = TakeByte(file);
  if (byte == kEnd) {
    file.trail.fieldStart = ReaderOffset(file);
    Fail(file, console::kInputPastEndOfFile);
  }
  // The byte just taken sits right before `position`.
  file.trail.fieldStart = ReaderOffset(file) - 1;
  if (byte == kCr && file.trail.emptyAtLineEnd < 0) {
    file.trail.emptyAtLineEnd = file.trail.fieldStart;
  }
  if (kind == FieldKind::Text && byte == kQuote) {
    CollectQuoted(file);
    SkipSeparator(file);
  } else if (CollectUnquoted(file, kind, byte)) {
    SkipSeparator(file);
  }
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

void OpenDataFile(DataFile& file, std::string_view name,
                  const NameSource& namedBy, std::source_location where) {
  CloseDataFile(file);
  NameResolution found;
  int fd = OpenDataFileByName(name, found, namedBy.encoding);
  if (fd < 0) {
    console::FatalError(found.errorNumber, where,
                        OpenFailure(name, namedBy, found));
  }
  file.fd = fd;
  file.trail.shownName = PathFromHere(found.path);
}

std::int16_t ReadIntegerField(DataFile& file, Field field,
                              std::source_location where) {
  file.caller = where;
  file.trail.field = field;
  CollectField(file, FieldKind::Integer);
  IntegerValue integer = IntegerFieldValue(file.collected);
  if (integer.errorNumber != 0) Fail(file, integer.errorNumber);
  if (IsCount(field)) {
    file.trail.count = integer.value;
    file.trail.countStart = file.trail.fieldStart;
  }
  return integer.value;
}

std::string ReadTextField(DataFile& file, Field field,
                          std::source_location where) {
  file.caller = where;
  file.trail.field = field;
  CollectField(file, FieldKind::Text);
  try {
    return std::string(FieldText(file.collected));
  } catch (const std::bad_alloc&) {
    Fail(file, console::kOutOfStringSpace);
  }
}

void CloseDataFile(DataFile& file) {
  CloseFileDescriptor(file.fd);
  file.fd = -1;
  file.filled = 0;
  file.position = 0;
  file.atEnd = false;
  file.readAheadFilled = 0;
  file.readAheadPosition = 0;
  file.encoding = text::TextEncoding::CodePage437;
  file.markLookedFor = false;
  file.trail = ReadTrail{};
}

Table<std::string> MakeTextTable(int count, DataFile& countFrom,
                                 std::source_location where) {
  if (count < 1) {
    console::FatalError(console::kSubscriptOutOfRange, where,
                        CountFailure(countFrom, console::kSubscriptOutOfRange));
  }
  Table<std::string> table;
  try {
    table.items.resize(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    console::FatalError(console::kOutOfMemory, where,
                        CountFailure(countFrom, console::kOutOfMemory));
  }
  return table;
}

std::int64_t ReaderOffset(const DataFile& file) {
  return file.trail.blockStart + file.position;
}

std::int64_t FieldStart(const DataFile& file) { return file.trail.fieldStart; }

std::optional<TextPosition> PositionAt(DataFile& file, std::int64_t offset) {
  return AdvanceLineCursor(file.trail.lines, file.fd, offset, file.encoding);
}

const std::string& ShownName(const DataFile& file) {
  return file.trail.shownName;
}

}  // namespace topics
