// Finding the topic, reading it with the program's reader, writing it out.
#include "topic_tool/export_verb.h"

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "text/unicode_text.h"
#include "topic_tool/files/topic_choice.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Tab-separated: a text with a TAB or a line break, or one that starts with
// a quotation mark, is quoted as spreadsheets quote it. CSV: RFC 4180, and
// a semicolon or a blank at either end quoted too, so that no import can
// take the file for semicolon-separated or lose a blank.
bool NeedsQuotes(Format format, std::string_view text) {
  if (text.empty()) return false;
  if (format == Format::Tsv) {
    return text.find_first_of("\t\r\n") != std::string_view::npos ||
           text.front() == '"';
  }
  return text.find_first_of(",;\"\r\n") != std::string_view::npos ||
         text.front() == ' ' || text.back() == ' ';
}

void AppendExportField(std::string& out, Format format, std::string_view text) {
  if (!NeedsQuotes(format, text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
}

// The topic file that TOPIC names: a file first, then a letter of the menu,
// then a topic's name in the list.
bool FindTopicFile(const std::string& topic, std::string& fileName,
                   Diagnostics& diagnostics, topics::FileFailure& failure) {
  topics::NameResolution found;
  int error = topics::ResolveDataFileName(topic, found);
  if (error != console::kFileNotFound && error != console::kBadFileName &&
      error != console::kPathNotFound) {
    fileName = topic;
    return true;
  }
  TopicFolder folder;
  bool read = ReadTopicFolder(folder, diagnostics);
  if (folder.list.failure) {
    failure = folder.list.failure;
    return false;
  }
  std::string why;
  if (read && folder.hasList) {
    int listed = FindTopic(folder, topic, &why);
    if (listed != 0) {
      fileName = folder.list.seconds[listed - 1].text;
      return true;
    }
  }
  Report(diagnostics,
         {.file = topic,
          .level = Level::Error,
          .text = console::ErrorMessage(error) +
                  ": no such topic file, and no topic of this name "
                  "or letter in the topic list"});
  return false;
}

std::string AsUtf8(const DataFileText& topic, const std::string& text,
                   int& replaced) {
  if (!topic.utf8) return text::Utf8OfCodePage(text);
  if (text::IsUtf8(text)) return text;
  int here = 0;
  std::string fixed = text::LossyUtf8(text, here);
  replaced += here;
  return fixed;
}

}  // namespace

std::string ExportText(Format format, const std::vector<std::string>& terms,
                       const std::vector<std::string>& definitions,
                       bool exact) {
  const char* lineEnd = format == Format::Csv ? "\r\n" : "\n";
  char separator = format == Format::Csv ? ',' : '\t';
  std::string out = exact ? std::string(kExportMarker) + lineEnd : "";
  for (std::size_t i = 0; i < terms.size(); ++i) {
    AppendExportField(out, format, terms[i]);
    out += separator;
    AppendExportField(out, format, definitions[i]);
    out += lineEnd;
  }
  return out;
}

int Export(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  std::string fileName;
  topics::FileFailure failure;
  if (!FindTopicFile(options.topic, fileName, diagnostics, failure)) {
    if (failure) return ReportFailure(failure, err);
    PrintMessages(diagnostics, err);
    return 1;
  }
  DataFileText topic = ReadNamedDataFile(".\\" + fileName, {}, {});
  if (topic.failure) return ReportFailure(topic.failure, err);
  std::vector<std::string> terms, definitions;
  int replaced = 0;
  for (std::size_t i = 0; i < topic.seconds.size(); ++i) {
    terms.push_back(AsUtf8(topic, topic.firsts[i].text, replaced));
    definitions.push_back(AsUtf8(topic, topic.seconds[i].text, replaced));
  }
  if (replaced > 0) {
    Report(diagnostics,
           {.file = fileName,
            .level = Level::Warning,
            .text = "not UTF-8: " + CountText(replaced, "byte", "bytes") +
                    " written as U+FFFD, as the program shows them"});
  }
  std::string text =
      ExportText(options.format, terms, definitions, options.exact);
  PrintMessages(diagnostics, err);
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fflush(out) != 0) {
    std::fprintf(err,
                 "quillory-topic: error: the cards could not be written out\n");
    return 1;
  }
  return 0;
}

}  // namespace topic_tool
