// Each topic is read as the program reads the one chosen, and checked as
// `check` checks it; what `check` would say first is its problem.
#include "topic_tool/list_verb.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "topic_tool/check_verb.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/writing/card_encoding.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

constexpr std::size_t kWidestName = 40;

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
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* report = open_memstream(&text, &size);
  if (report == nullptr) return "ok";
  Check({.files = {path}, .quiet = false}, report);
  std::fclose(report);
  std::string lines(text, size);
  std::free(text);
  std::string first = lines.substr(0, lines.find('\n'));
  if (first.starts_with("quillory-topic: ")) return "ok";
  if (first.starts_with(path + ":")) first.erase(0, path.size() + 1);
  return first;
}

// One line's worth of a text: its line breaks and TABs as blanks.
std::string OneLine(std::string text) {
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

void PrintRow(const Row& row, std::size_t fileWidth, std::FILE* out) {
  std::fprintf(out, "%-3s %s  %-*s %5s  %-13s  %s\n", row.place.c_str(),
               row.name.c_str(), static_cast<int>(fileWidth), row.file.c_str(),
               row.terms.empty() ? "-" : row.terms.c_str(),
               row.encoding.empty() ? "-" : row.encoding.c_str(),
               row.status.c_str());
}

// Columns counted in characters, not bytes, for the names' sake.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

}  // namespace

int List(const ListOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  TopicFolder folder;
  if (!ReadTopicFolder(folder, diagnostics)) {
    PrintMessages(diagnostics, err);
    return 1;
  }
  if (!folder.hasList) {
    std::fprintf(err, "%s: error: there is no topic list in this folder\n",
                 kTopicListName);
    return 1;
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
    std::size_t width = 4;
    std::size_t fileWidth = 4;
    for (const Row& row : rows) {
      width = std::max(width, std::min(Columns(row.name), kWidestName));
      fileWidth = std::max(fileWidth, row.file.size());
    }
    // Padded by characters, not bytes, for the names past ASCII.
    std::vector<Row> padded = rows;
    padded.insert(padded.begin(), Row{.place = "",
                                      .name = "NAME",
                                      .file = "FILE",
                                      .terms = "TERMS",
                                      .encoding = "ENCODING",
                                      .status = "STATUS"});
    for (Row& row : padded) {
      std::size_t columns = Columns(row.name);
      if (columns < width) row.name += std::string(width - columns, ' ');
    }
    std::size_t shown = std::min<std::size_t>(
        rows.size(), static_cast<std::size_t>(topics::kMaxTopics));
    for (std::size_t i = 0; i < padded.size(); ++i) {
      if (i == shown + 1) {
        std::fprintf(out,
                     "past the 18th, which the menu does not show "
                     "(quillory-topic move brings one in):\n");
      }
      PrintRow(padded[i], fileWidth, out);
    }
  }
  if (std::fflush(out) != 0) {
    std::fprintf(err,
                 "quillory-topic: error: the list could not be written out\n");
    return 1;
  }
  return 0;
}

}  // namespace topic_tool
