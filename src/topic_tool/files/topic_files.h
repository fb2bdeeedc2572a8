// Reading data files with the program's own field reader, as the program
// reads them, so that what the tool checks, writes and exports can never
// disagree with the drill: topic files, and the topic list with the byte
// offsets that adding a topic to it needs. A failure of the reader comes
// back in the file as read, for the verb to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topics/data_file.h"
#include "topics/file_bytes.h"

namespace topic_tool {

// The choices a question screen shows.
inline constexpr int kChoices = 4;

enum class DataKind { Topic, List };

// A text field as the program reads it, and where it stands: `start` is its
// first byte that is neither a blank nor a NUL (the opening quotation mark
// of a quoted one), `end` the reader's offset after it and its separator.
// The text is a view of the file's bytes where it stands in them as it is
// read, as nearly every text does, and of a copy the file keeps otherwise:
// a topic's megabytes of texts are neither copied nor made room for, and a
// record of them is three numbers and a pointer.
struct PlacedText {
  const char* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string_view Text() const { return {data, size}; }
};

// The bytes of a data file as read, which its copies share: those read
// from the file, or those given as a string; and the texts that do not
// stand in them as they are read.
struct HeldBytes {
  topics::FileBytes read{};
  std::string given{};
  std::deque<std::string> copies{};
};

// A data file as read: its bytes, then its fields in file order as the
// program reads them, the count and the counted records of two texts each.
struct DataFileText {
  std::string shownName{};   // for messages
  std::string_view bytes{};  // the whole file, which `keep` holds
  std::shared_ptr<const HeldBytes> keep{};
  bool utf8 = false;       // the file starts with the UTF-8 mark
  std::int16_t count = 0;  // as the count field says
  std::size_t countStart = 0;
  std::string countBytes{};  // the count field's bytes
  // Of the terms and definitions, or the topics' names and file names; a
  // record cut off by a failure keeps only its first text.
  std::vector<PlacedText> firsts{};
  std::vector<PlacedText> seconds{};
  // Where the reader stood after the last counted record (or the count),
  // and whether it had met the end of the data there.
  std::size_t end = 0;
  bool endMet = false;
  std::size_t lastFieldStart = 0;  // first byte of the last field read
  // What stopped the reading, if anything: the field it was reading and
  // where that began.
  topics::FileFailure failure{};
  topics::Field failedField{};
  std::size_t failedFieldStart = 0;
  // Where each line begins, counted at the first PositionIn, and the line
  // of the last place asked for, from 0: most callers ask in file order.
  std::vector<std::size_t> lineStarts{};
  std::size_t lastLine = 0;
};

// How a file is read. The program makes its tables for a topic's count, and
// for a topic list's up to the menu's 18; a count that makes none stops it.
struct ReadRules {
  DataKind kind = DataKind::Topic;
  bool countMakesTable = true;
};

// Reads `bytes` as the program reads them, every counted record (past the
// 18th of a list too). `readError` is the error of a read of the file that
// failed after `bytes`.
DataFileText ReadDataFile(std::string bytes, std::string shownName,
                          ReadRules rules, int readError = 0);
// The same for bytes read from a file, which the file as read then holds.
DataFileText ReadDataFileBytes(topics::FileBytes bytes, std::string shownName,
                               ReadRules rules);
// The same for a file found by the program's name rules (".\\" and a name),
// or opened at `path` as it is; a failure to open comes back as the
// failure too.
DataFileText ReadNamedDataFile(std::string_view name,
                               const topics::NameSource& namedBy,
                               ReadRules rules);
DataFileText ReadDataFileAt(const std::string& path,
                            const std::string& shownName, ReadRules rules);

// The whole file at `path`, opened as it is, into `bytes`; false with the
// reason in `why`: it cannot be read, or it changed while it was read.
bool ReadWholeFile(const std::string& path, topics::FileBytes& bytes,
                   std::string& why);

// The line and column of byte `offset` of the file, as the reader counts
// them; cheap for offsets in ascending order.
std::optional<topics::TextPosition> PositionIn(DataFileText& file,
                                               std::size_t offset);
// A failure of the field reader or of opening a data file, in the form of
// every other message: "FILE:LINE:COLUMN: LEVEL: MESSAGE: WHAT", with the
// program's own message and the words of its line on standard error.
Message FailureMessage(const topics::FileFailure& failure, Level level);
std::string FailureLine(const topics::FileFailure& failure, Level level);
// Reports the failure as an error.
void ReportFailure(const topics::FileFailure& failure,
                   Diagnostics& diagnostics);

// The warnings that more than one verb gives: a topic of fewer cards than a
// question's choices (counted as `singular`, `plural`), and the topics of a
// list that the menu does not show (empty when it shows them all).
std::string FewChoicesText(int count, const char* singular, const char* plural);
std::string HiddenTopicsText(const DataFileText& list);

}  // namespace topic_tool
