// The words of the data files' failures. Everything here runs once, at the
// failure, and may read the file again: the reader itself only keeps
// offsets.
#include "topics/read_failure.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/examples_folder.h"
#include "topics/file_names.h"

namespace topics {
namespace {

// Longer field texts are cut in the words.
constexpr std::size_t kShownBytes = 40;
// A blank line longer than this is taken as not blank.
constexpr int kLineBytesLooked = 4096;

// Turns an error number and the traces a read left in the DataFile into a Diagnostic: a place and
// one line of words. The failures of reads and counts take the field's name from the table below,
// add a context in brackets and then the hints, and Joined puts them together, leaving out the
// empty ones. A failure to open has no field to describe and works from the NameResolution alone.
// Line look-ups share the cursor in file.trail.lines, so their order decides how often bytes are
// scanned again.
struct FieldName {
  const char* words;  // followed by the record's number when numbered
  bool numbered;
  const char* record;  // what one record of the field's file is
};

// Indexed by FieldRole.
constexpr FieldName kFieldNames[] = {
    {.words = "a field", .numbered = false, .record = "record"},
    {.words = "the count of topics", .numbered = false, .record = "topic"},
    {.words = "the name of topic ", .numbered = true, .record = "topic"},
    {.words = "the file name of topic ", .numbered = true, .record = "topic"},
    {.words = "the count of terms", .numbered = false, .record = "term"},
    {.words = "term ", .numbered = true, .record = "term"},
    {.words = "the definition of term ", .numbered = true, .record = "term"},
};

// The role is the index, so the rows must stand in the order of FieldRole's values, and a new role
// needs a row here or this reads past the table.
const FieldName& NameOf(const Field& field) {
  return kFieldNames[static_cast<int>(field.role)];
}

// Topic name 3 gives "the name of topic 3"; a count has no number to add.
std::string FieldWords(const Field& field) {
  const FieldName& name = NameOf(field);
  std::string words = name.words;
  if (name.numbered) words += std::to_string(field.record);
  return words;
}

// Adds a plain "s" for every count but 1, so 0 gives "0 terms"; a noun with another plural would
// need its own rule.
std::string Counted(long count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Bytes as a terminal shows them safely: printable ASCII as it is, the rest
// escaped as in C (the files' own bytes are code page 437, not UTF-8). In
// quotes, quotation marks and backslashes are escaped too.
std::string Escaped(std::string_view bytes, bool inQuotes = false) {
  std::string shown;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The limit counts bytes read, not characters written, so an escape is never split: 40 bytes
    // are shown whole, and a 41st turns into the dots.
    if (i == kShownBytes) return shown + "...";
    // Unsigned, so that bytes from 80h up compare as large values below and print as two hex
    // digits instead of as a negative number's.
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (inQuotes && (byte == '"' || byte == '\\')) {
      shown += '\\';
      shown += static_cast<char>(byte);
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown;
}

std::string Quoted(std::string_view bytes) {
  return "\"" + Escaped(bytes, true) + "\"";
}

// A field's bytes without the blanks, TABs and LFs around them.
std::string_view Trimmed(std::string_view bytes) {
  // CR is not in the set, so one inside the bytes stays and shows as an escape. Bytes that are all
  // blanks give an empty view, which CountContext tells apart from a text without digits.
  std::size_t start = bytes.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  std::size_t end = bytes.find_last_not_of(" \t\n");
  return bytes.substr(start, end - start + 1);
}

std::string Folder(const std::string& path) {
  return path.empty() ? "/" : path;
}

// 0 stands for an offset that has no position; LineWords then says "a line" instead of a number.
int LineOf(DataFile& file, std::int64_t offset) {
  std::optional<TextPosition> at = PositionAt(file, offset);
  return at ? at->line : 0;
}

std::string LineWords(DataFile& file, std::int64_t offset) {
  int line = LineOf(file, offset);
  return line > 0 ? "line " + std::to_string(line) : "a line";
}

std::string PlaceText(DataFile& file, std::int64_t offset) {
  std::string place = ShownName(file);
  if (std::optional<TextPosition> at = PositionAt(file, offset)) {
    place += ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
  }
  return place;
}

// What the end of the file cut short.
std::string EndContext(DataFile& file) {
  const Field& field = file.trail.field;
  if (field.role == FieldRole::Unnamed) return {};
  // A count that meets the end has no count before it to compare with, so the words tell what the
  // file holds instead. A field start beyond the byte-order mark, or beyond byte 0 without one,
  // means that blanks were passed over first.
  if (IsCount(field)) {
    bool marked = file.encoding == text::TextEncoding::Utf8;
    std::int64_t start = marked ? text::kUtf8ByteOrderMark.size() : 0;
    if (FieldStart(file) > start) return "the file holds only blanks";
    return marked ? "the file holds only its UTF-8 byte-order mark"
                  : "the file is empty";
  }
  // Without a noted count there is nothing to measure the file's end against.
  if (file.trail.countStart < 0) return {};
  // The record being read is incomplete even when its first field was read. With a count of 5 and
  // the end met in definition 3, the words are "says 5 terms, and the file ends after 2".
  int whole = field.record - 1;
  return "the count on " + LineWords(file, file.trail.countStart) + " says " +
         Counted(file.trail.count, NameOf(field).record) +
         ", and the file ends " +
         (whole == 0 ? std::string("before the first")
                     : "after " + std::to_string(whole));
}

// The rule of the type mark that refused the number.
std::string MarkContext(std::string_view number) {
  // Every text without % gets the words for &, so this fits just the numbers that a type mark
  // refused.
  std::string shown = Quoted(number);
  if (number.find('%') != std::string_view::npos) {
    return shown + ": a % mark needs a whole number from -32768 to 32767";
  }
  return shown + ": an & mark needs a whole number that fits in 32 bits";
}

std::string ReadContext(DataFile& file, int errorNumber) {
  std::string_view field = Trimmed(file.collected);
  switch (errorNumber) {
    case console::kInputPastEndOfFile:
      return EndContext(file);
    case console::kOverflow:
      return Quoted(field) + " is outside -32768 to 32767";
    case console::kTypeMismatch:
      return MarkContext(field);
    case console::kIllegalFunctionCall:
      // The same error number covers a quoted and an unquoted text that grew too long; the first
      // collected byte tells which. For a quoted one the field's start is the quotation mark
      // itself.
      if (file.collected.starts_with('"')) {
        return "the quotation mark on " + LineWords(file, FieldStart(file)) +
               " opens a text still not closed after 32,766 bytes";
      }
      return "the field runs on past 32,766 bytes";
    case console::kOutOfStringSpace:
      return "no memory is left for its text";
    default:
      return "the file cannot be read at this point";
  }
}

// A field that a CR ended at once is an empty field: on a blank line, or
// after a comma that ends its line.
std::string EmptyFieldHint(DataFile& file) {
  // Negative when no field was ended at once by a CR; otherwise the place where that happened.
  std::int64_t at = file.trail.emptyAtLineEnd;
  if (at < 0) return {};
  std::optional<TextPosition> where = PositionAt(file, at);
  if (!where || where->column > kLineBytesLooked) return {};
  std::string_view line = file.bytes.substr(
      static_cast<std::size_t>(at - (where->column - 1)), where->column - 1);
  // Just spaces are dropped, so "5, " still counts as ending with a comma, while a line that ends
  // with a TAB gets no hint. When nothing is left, last is 0, and the blank-line case must return
  // before line[last - 1] is read.
  std::size_t last = line.size();
  while (last > 0 && line[last - 1] == ' ') --last;
  std::string lineWords = "line " + std::to_string(where->line);
  if (last == 0) {
    return lineWords +
           " is blank, and a blank line is an empty field: every field after "
           "it comes one place later";
  }
  if (line[last - 1] == ',') {
    return lineWords +
           " ends with a comma, which makes an empty field after it: every "
           "later field comes one place later";
  }
  return {};
}

// The reader stops at the first end mark, wherever it stands.
std::string EndMarkHint(DataFile& file) {
  // The end is also reached by running out of bytes, so the offset is checked against the size
  // before the byte there is compared with the mark.
  bool atMark = file.atEnd && file.offset < file.bytes.size() &&
                file.bytes[file.offset] == kEndMark;
  if (!atMark) return {};
  return "an end mark (byte 1Ah, Ctrl+Z) on " +
         LineWords(file, ReaderOffset(file)) + " ends the file there";
}

std::string OpenQuoteHint(DataFile& file) {
  if (file.trail.openQuote < 0) return {};
  return "the quotation mark on " + LineWords(file, file.trail.openQuote) +
         " is never closed, so the rest of the file became one text";
}

// How the lines up to where the reader stands end.
std::string LineEndHint(DataFile& file) {
  // Called for its effect too: it brings the cursor to where the reader stands, so that the counts
  // of line ends read next cover the lines up to there.
  if (!PositionAt(file, ReaderOffset(file))) return {};
  const LineCursor& lines = file.trail.lines;
  if (lines.loneLfs == 0) return {};
  // No CR line end at all means the whole file so far has the wrong ends, and mending it is the
  // advice. With some of both, the first odd line is named instead.
  if (lines.crLineEnds == 0) {
    return "this file's lines end with LF alone; its fields must end with CR "
           "LF: quillory-topic fix " +
           ShownName(file) + " mends them";
  }
  return "line " + std::to_string(lines.firstLoneLfLine) +
         " ends with LF alone, which does not end a field; fields must end "
         "with CR LF";
}

// Gives "term 3 (context); hint; hint". An empty string is how a context or hint function says
// that it has nothing to add.
std::string Joined(std::string what, const std::string& context,
                   const std::vector<std::string>& hints) {
  if (!context.empty()) what += " (" + context + ")";
  for (const std::string& hint : hints) {
    if (!hint.empty()) what += "; " + hint;
  }
  return what;
}

// What a count that makes no table holds.
std::string CountContext(DataFile& file, int errorNumber) {
  // These are the bytes collected for the count, so the words must be made before another field is
  // read.
  std::string_view text = Trimmed(file.collected);
  const char* record = NameOf(file.trail.field).record;
  if (errorNumber == console::kOutOfMemory) {
    return Counted(file.trail.count, record) + " do not fit in the memory left";
  }
  std::string rule =
      std::string("a ") + (file.trail.field.role == FieldRole::TopicCount
                               ? "topic list needs at least one topic"
                               : "topic needs at least one term");
  if (text.empty()) return "the field is empty, so it counts as 0; " + rule;
  // A text such as "none" has no digit and is quoted back, since the bare 0 it became would puzzle
  // its writer.
  if (text.find_first_of("0123456789") == std::string_view::npos) {
    return Quoted(text) + " is not a number, so it counts as 0; " + rule;
  }
  return "it is " + std::to_string(file.trail.count) + ", and " + rule;
}

// "topic C names BIRDS.DAT" and why that names no file.
std::string NamedFileWords(std::string_view name, const std::string& given,
                           const NameSource& namedBy,
                           const NameResolution& found) {
  // `given` is the name without a leading ".\" and is what the user sees; FileNameFault gets the
  // name whole. `given` is empty for an empty name and for ".\" alone, so two cases below test it
  // first.
  std::string names = namedBy.who + " names " + Escaped(given);
  switch (found.stop) {
    case NameStop::BadName:
      if (given.empty()) return namedBy.who + "'s file name is empty";
      return names + ", but " + FileNameFault(name);
    case NameStop::NoFile:
      if (given.empty()) return namedBy.who + "'s file name is empty";
      return names + ", which is a folder, not a file";
    case NameStop::NoEntry:
      // For sub\elem.dat, a missing sub is reported as "no folder sub", and a missing elem.dat as
      // "no such file".
      return names + ", and " + Folder(found.folder) + " holds no " +
             (found.lastPart ? "such file" : "folder " + found.part) +
             " in any letter case or 8.3 form";
    case NameStop::NotAFolder:
      return names + ", and " + found.path + " is not a folder";
    case NameStop::IsAFolder:
      return names + ", and " + found.path + " is a folder, not a file";
    case NameStop::NotAFile:
      return names + ", and " + found.path + " is not an ordinary file";
    // The stops not listed above, Refused among them, give the system's own reason.
    default:
      return names + ", and " + found.path +
             " cannot be opened: " + std::strerror(found.systemError);
  }
}

// The program's own name for a file: the topic list.
// Where no topic list is, the installed examples are one to try.
std::string ExamplesHint(const std::string& missing) {
  // The comparison is exact, letter case included. The hint starts with a comma because it
  // continues OwnFileWords' sentence.
  if (missing != "DATLOC.DAT") return {};
  return ", or try the examples: quillory -C " + console::ExamplesFolder();
}

std::string OwnFileWords(const std::string& given,
                         const NameResolution& found) {
  switch (found.stop) {
    case NameStop::NoEntry:
      return "there is no " + found.part + " (in any letter case) in " +
             Folder(found.folder) +
             "; run quillory in the folder that holds your topic list" +
             ExamplesHint(found.part);
    case NameStop::IsAFolder:
      return found.path + " is a folder, not a file";
    case NameStop::NotAFile:
      return found.path + " is not an ordinary file";
    case NameStop::Refused:
      return found.path +
             " cannot be opened: " + std::strerror(found.systemError);
    default:
      return Escaped(given) + " names no file";
  }
}

}  // namespace

// Decides the place ReadFailureWords points at: the field's start for these errors, the reader's
// own position for the rest. ReadContext has words for the same five, so a new one belongs in
// both.
bool IsFieldFailure(int errorNumber) {
  switch (errorNumber) {
    case console::kInputPastEndOfFile:
    case console::kOverflow:
    case console::kTypeMismatch:
    case console::kIllegalFunctionCall:
    case console::kOutOfStringSpace:
      return true;
    default:
      return false;
  }
}

console::Diagnostic ReadFailureWords(DataFile& file, int errorNumber) {
  bool fieldError = IsFieldFailure(errorNumber);
  std::int64_t at = fieldError ? FieldStart(file) : ReaderOffset(file);
  // Lines are asked for from the file's start on, so that its bytes are
  // scanned once.
  std::string context = ReadContext(file, errorNumber);
  std::vector<std::string> hints;
  // An extra empty field, an open quotation mark or an end mark can each make the fields run out
  // early, so these hints are tried just for that error.
  if (errorNumber == console::kInputPastEndOfFile) {
    hints.push_back(EmptyFieldHint(file));
    hints.push_back(OpenQuoteHint(file));
    hints.push_back(EndMarkHint(file));
  }
  // Looked up before LineEndHint, which scans on to the reader's position; the other way round,
  // the cursor would have to start again from the first byte.
  std::string place = PlaceText(file, at);
  hints.push_back(LineEndHint(file));
  return {.place = place,
          .what = Joined(FieldWords(file.trail.field), context, hints)};
}

console::Diagnostic CountFailureWords(DataFile& file, int errorNumber) {
  // The noted start of the count is preferred; the current field's start serves when none was
  // noted.
  std::int64_t at =
      file.trail.countStart >= 0 ? file.trail.countStart : FieldStart(file);
  std::string place = PlaceText(file, at);
  std::string context = CountContext(file, errorNumber);
  return {.place = place,
          .what = Joined(FieldWords(file.trail.field), context,
                         {LineEndHint(file)})};
}

console::Diagnostic OpenFailureWords(std::string_view name,
                                     const NameSource& namedBy,
                                     const NameResolution& found) {
  // A leading ".\" is left out of the words: ".\BIRDS.DAT" is shown as "BIRDS.DAT".
  std::string given(name.starts_with(".\\") ? name.substr(2) : name);
  // An empty `who` means that no topic gave the name, so the file is one the program asks for
  // itself.
  if (!namedBy.who.empty()) {
    return {.place = namedBy.place,
            .what = NamedFileWords(name, given, namedBy, found)};
  }
  // The place is the path on disk once the search has one; otherwise it is the name as given,
  // escaped because its bytes may not be printable.
  bool reached = !found.path.empty() && found.stop != NameStop::NoFile;
  return {.place = reached ? PathFromHere(found.path) : Escaped(given),
          .what = OwnFileWords(given, found)};
}

}  // namespace topics
