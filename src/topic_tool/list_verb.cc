// Each topic is read as the program reads the one chosen, and checked as
// `check` checks it; what `check` would say first is its problem.
#include "topic_tool/list_verb.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "text/text_encoding.h"
#include "topic_tool/check_verb.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/writing/card_encoding.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

constexpr int kWidestName = 40;

// The texts of one line of output. Terms and encoding stay empty when the file could not be found
// or read, which the table shows as "-" and the TSV as empty fields.
struct Row {
  std::string place;  // the menu letter, or the number past the menu
  std::string name;   // UTF-8
  std::string file;
  std::string terms;  // empty when the topic cannot be read
  std::string encoding;
  std::string status;
};

// What `check` says first about the file at `path`, without the file's
// name, or "ok".
std::string FirstProblem(const std::string& path) {
  // Runs Check with its report going to memory and keeps the first line only.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* report = open_memstream(&text, &size);
  if (report == nullptr) return "ok";
  Check({.files = {path}, .quiet = false}, report);
  // The stream must be closed before `text` and `size` are used, as open_memstream sets them on a
  // flush or close; the buffer is then this function's to free.
  std::fclose(report);
  std::string lines(text, size);
  std::free(text);
  std::string first = lines.substr(0, lines.find('\n'));
  // A report that opens with the tool's own prefix has no line about the file before it, so the
  // file counts as "ok".
  if (first.starts_with("quillory-topic: ")) return "ok";
  // "PATH:3:1: error: ..." becomes "3:1: error: ...", since the row already names the file.
  if (first.starts_with(path + ":")) first.erase(0, path.size() + 1);
  return first;
}

// One line's worth of a text: its line breaks and TABs as blanks.
std::string OneLine(std::string text) {
  // A break or TAB inside a name would otherwise split a row, or shift the fields of a TSV line.
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

Row RowOf(const DataFileText& list, std::size_t index) {
  std::string name(list.firsts[index].Text());
  std::string file(list.seconds[index].Text());
  Row row;
  row.place = index < static_cast<std::size_t>(topics::kMaxTopics)
                  ? std::string(1, static_cast<char>('A' + index))
                  : std::to_string(index + 1);
  row.name = OneLine(list.utf8 ? name : text::Utf8OfCodePage(name));
  row.file = OneLine(file);
  topics::NameResolution found;
  int error = topics::ResolveDataFileName(
      file, found,
      list.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437);
  if (error != 0) {
    row.status = console::ErrorMessage(error);
    return row;
  }
  DataFileText topic = ReadNamedDataFile(file, {}, {});
  if (topic.failure) {
    row.status = OneLine(FailureLine(topic.failure, Level::Error));
    if (row.status.starts_with(file + ":"))
      row.status.erase(0, file.size() + 1);
    return row;
  }
  row.terms = std::to_string(topic.seconds.size());
  row.encoding = EncodingName(topic.utf8);
  row.status = OneLine(FirstProblem(found.path));
  return row;
}

// The table's columns, each as wide as its widest text, in the columns a
// terminal gives them (a Japanese name takes two a character).
struct Widths {
  int place = 0;
  int name = 4;
  int file = 4;
  int terms = 5;
  int encoding = 8;
};

// In the table, the encoding in short, so that a row of the examples fits
// 80 columns; --format tsv keeps its full name.
std::string ShortEncoding(const std::string& encoding) {
  return encoding == EncodingName(false) ? "CP437" : encoding;
}

// `text` and then blanks up to `width` columns.
std::string Padded(const std::string& text, int width,
                   text::TextEncoding encoding) {
  int columns = text::TextColumns(text, encoding);
  return columns < width
             ? text +
                   std::string(static_cast<std::size_t>(width - columns), ' ')
             : text;
}

void PrintRow(const Row& row, const Widths& widths,
              text::TextEncoding fileEncoding, std::FILE* out) {
  using text::TextEncoding;
  std::string terms = row.terms.empty() ? "-" : row.terms;
  std::string line =
      Padded(row.place, widths.place, TextEncoding::Utf8) + "  " +
      Padded(row.name, widths.name, TextEncoding::Utf8) + "  " +
      Padded(row.file, widths.file, fileEncoding) + "  " +
      std::string(static_cast<std::size_t>(std::max(
                      0, widths.terms - static_cast<int>(terms.size()))),
                  ' ') +
      terms + "  " +
      Padded(row.encoding.empty() ? "-" : ShortEncoding(row.encoding),
             widths.encoding, TextEncoding::Utf8) +
      "  " + row.status + "\n";
  std::fputs(line.c_str(), out);
}

Widths WidthsOf(const std::vector<Row>& rows, text::TextEncoding fileEncoding) {
  using text::TextEncoding;
  Widths widths;
  for (const Row& row : rows) {
    widths.place = std::max(widths.place, static_cast<int>(row.place.size()));
    widths.name = std::max(
        widths.name,
        std::min(text::TextColumns(row.name, TextEncoding::Utf8), kWidestName));
    widths.file =
        std::max(widths.file, text::TextColumns(row.file, fileEncoding));
    widths.terms = std::max(widths.terms, static_cast<int>(row.terms.size()));
  }
  return widths;
}

void PrintTable(const std::vector<Row>& rows, text::TextEncoding fileEncoding,
                std::FILE* out) {
  Widths widths = WidthsOf(rows, fileEncoding);
  PrintRow({.place = "",
            .name = "NAME",
            .file = "FILE",
            .terms = "TERMS",
            .encoding = "ENCODING",
            .status = "STATUS"},
           widths, text::TextEncoding::Utf8, out);
  std::size_t shown = std::min<std::size_t>(
      rows.size(), static_cast<std::size_t>(topics::kMaxTopics));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i == shown) {
      std::fprintf(out,
                   "past the 18th, which the menu does not show "
                   "(quillory-topic move brings one in):\n");
    }
    PrintRow(rows[i], widths, fileEncoding, out);
  }
}

}  // namespace

Exit List(const ListOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  TopicFolder folder;
  if (!ReadTopicFolder(folder, diagnostics)) return FailWith(diagnostics, err);
  if (!folder.hasList) {
    Report(diagnostics, {.file = kTopicListName,
                         .level = Level::Error,
                         .text = "there is no topic list in this folder"});
    return FailWith(diagnostics, err);
  }
  std::vector<Row> rows;
  for (std::size_t i = 0; i < folder.list.seconds.size(); ++i)
    rows.push_back(RowOf(folder.list, i));
  if (options.tsv) {
    for (const Row& row : rows) {
      std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\n", row.place.c_str(),
                   row.name.c_str(), row.file.c_str(), row.terms.c_str(),
                   row.encoding.c_str(), row.status.c_str());
    }
  } else {
    PrintTable(rows,
               folder.list.utf8 ? text::TextEncoding::Utf8
                                : text::TextEncoding::CodePage437,
               out);
  }
  if (std::fflush(out) != 0) {
    Report(diagnostics, {.level = Level::Error,
                         .text = "the list could not be written out"});
    return FailWith(diagnostics, err);
  }
  return Exit::Done;
}

}  // namespace topic_tool
