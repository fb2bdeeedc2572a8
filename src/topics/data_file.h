// The field reader that both data files are read through: one field per
// read, commas and line ends as separators, quoted texts, 16-bit integers.
// It reads bytes held in memory, in place, and gives back what failed and
// where; the program's own reads below turn a failure into its fatal end at
// the caller's statement, while the topic tool reports it as a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "text/text_encoding.h"
#include "topics/data_format.h"
#include "topics/file_access.h"
#include "topics/file_bytes.h"
#include "topics/file_position.h"
#include "topics/table.h"

namespace topics {

// Which field of the record layout a read asks for. The reader treats every
// field alike; a failure names the field with it.
enum class FieldRole : std::uint8_t {
  Unnamed,
  TopicCount,
  TopicName,
  TopicFile,
  TermCount,
  Term,
  Definition,
};

struct Field {
  FieldRole role = FieldRole::Unnamed;
  int record = 0;  // the topic's or the term's number, from 1
};

inline constexpr Field kCountOfTopics{.role = FieldRole::TopicCount};
inline constexpr Field kCountOfTerms{.role = FieldRole::TermCount};

inline bool IsCount(const Field& field) {
  return field.role == FieldRole::TopicCount ||
         field.role == FieldRole::TermCount;
}

// Who gave a data file its name, for the words of a failure to open it;
// empty for the program's own name, the topic list.
struct NameSource {
  std::string place;  // "FILE:LINE" of the field that holds the name
  std::string who;    // "topic C"
  // That of the file the name was read from.
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
};

// What the reader has passed, as byte offsets from the file's first byte,
// for the words of a failure and for tools that point into the file. The
// reader only stores offsets; lines and columns are counted on demand.
struct ReadTrail {
  std::string shownName;        // the file as found from the current folder
  std::int64_t fieldStart = 0;  // see FieldStart
  Field field;                  // what the read in progress asks for
  // The last count field read: its value and where it begins.
  std::int16_t count = 0;
  std::int64_t countStart = -1;
  // Noted on the way for a failure's hints; -1 while there is none.
  std::int64_t openQuote = -1;       // a quoted field cut off by the end
  std::int64_t emptyAtLineEnd = -1;  // the first field a CR ended at once
  LineCursor lines;
};

// What stopped a read, an open or the making of a table: the program's
// error number, the byte it is about, and the words for standard error.
struct FileFailure {
  int errorNumber = 0;  // 0: nothing failed
  // The field's first byte for a failure of a field or a count, where the
  // reader stood for one of the file's bytes; -1 for a file not opened.
  std::int64_t offset = -1;
  console::Diagnostic detail = {};
  explicit operator bool() const { return errorNumber != 0; }
};

// A file's own bytes, while it is open by name.
struct DataSource {
  FileBytes bytes;
  // The program's error number of a read that failed after `bytes`: the
  // reader fails with it when it gets there.
  int readError = 0;
};

struct DataFile {
  DataSource source;
  // What the reader reads: a view of `source`, or of bytes the caller holds.
  std::string_view bytes;
  std::size_t offset = 0;  // the next byte to take
  // Where taking stops: the end of `bytes`, once the byte-order mark has
  // been looked for.
  std::size_t limit = 0;
  bool open = false;
  bool atEnd = false;  // the end was met; stays set until the file is closed
  int failing = 0;     // the error of the read in progress, once it fails
  // The bytes of the field just read: a view of `bytes` where they stand
  // there as one run, else of `copied`, the field with the bytes it drops
  // left out. Valid until the next read.
  std::string_view collected;
  std::string copied;
  // The field was quoted and taken in place: its text is all of
  // `collected` after the quotation mark.
  bool quotedInPlace = false;
  // UTF-8 when the file starts with the byte-order mark, which no field
  // holds; known once the first byte has been taken.
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
  bool markLookedFor = false;
  ReadTrail trail;
};

// Opens `name` (".\" and a file name; "\" and "/" separate directories) and
// takes its bytes, for reading from its first byte. A failure's words name
// the field that gave the name, if `namedBy` says which, and the name is
// taken in the encoding of the file it was read from.
FileFailure OpenNamedFile(DataFile& file, std::string_view name,
                          const NameSource& namedBy = {});
// Reads `bytes`, which the caller keeps while the file is open; `shownName`
// names it in the words of a failure.
void ReadFromBytes(DataFile& file, std::string_view bytes,
                   std::string shownName = {});
[[nodiscard]] FileFailure ReadInteger(DataFile& file, Field field,
                                      std::int16_t& value);
[[nodiscard]] FileFailure ReadText(DataFile& file, Field field,
                                   std::string& text);
// The same text as a view, valid until the next read; where InFileBytes
// says so, valid as long as the bytes the file reads.
[[nodiscard]] FileFailure ReadTextView(DataFile& file, Field field,
                                       std::string_view& text);
// Whether `text` lies in the bytes `file` reads rather than in a copy.
bool InFileBytes(const DataFile& file, std::string_view text);
// The failure of a table for `count`, the count field just read from
// `countFrom`, made as MakeTable makes it: none for a count from 1.
FileFailure CountFailure(DataFile& countFrom, int count);
// Closing a closed file does nothing.
void CloseDataFile(DataFile& file);

// The program's own reads: each ends the program at the caller's statement
// when it fails, with the failure's words on standard error.
void OpenDataFile(DataFile& file, std::string_view name,
                  const NameSource& namedBy = {},
                  std::source_location where = std::source_location::current());
std::int16_t ReadIntegerField(
    DataFile& file, Field field = {},
    std::source_location where = std::source_location::current());
std::string ReadTextField(
    DataFile& file, Field field = {},
    std::source_location where = std::source_location::current());
// ReadTextView's text, or the program's end.
std::string_view ReadTextFieldView(
    DataFile& file, Field field = {},
    std::source_location where = std::source_location::current());
// A table for the count field just read from `countFrom`, as MakeTextTable
// makes it; a failure also says where that count stands and what it holds.
Table<std::string> MakeTextTable(
    int count, DataFile& countFrom,
    std::source_location where = std::source_location::current());
Table<std::string_view> MakeViewTable(
    int count, DataFile& countFrom,
    std::source_location where = std::source_location::current());

// Where the reading stands, as byte offsets from the file's first byte: the
// next byte the reader would take, and where the last field read begins
// (its first byte that is neither a blank nor a NUL, the opening quotation
// mark of a quoted one; where the end of the file was met when a read found
// no field). Tools map them to lines with PositionAt.
std::int64_t ReaderOffset(const DataFile& file);
std::int64_t FieldStart(const DataFile& file);
// The line and column of the byte at `offset`; none when the file is closed
// or `offset` lies past its bytes. Cheap for offsets in ascending order.
// Columns count characters: bytes in code page 437; in a UTF-8 file every
// character is one column, whatever its width, and the byte-order mark is
// none.
std::optional<TextPosition> PositionAt(DataFile& file, std::int64_t offset);
// The file as the user finds it from the current folder.
const std::string& ShownName(const DataFile& file);

}  // namespace topics
