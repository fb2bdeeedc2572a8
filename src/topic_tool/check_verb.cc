// Reading each file as the program reads it, with the program's reader and
// name rules, then the rules of check_rules.h and question_fit.h over what
// was read; every finding placed by the reader's own line count.
#include "topic_tool/check_verb.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "console/program_end.h"
#include "topic_tool/check/check_rules.h"
#include "topic_tool/check/question_fit.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/field_writer.h"
#include "topics/data_file.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

enum class Kind { Topic, List };

// One file being checked. The reader's file stays open until the findings
// are placed, since the reader counts lines only when asked.
struct CheckedFile {
  CheckedFile() = default;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile() { topics::CloseDataFile(*file); }

  std::unique_ptr<topics::DataFile> file = std::make_unique<topics::DataFile>();
  std::string bytes;
  FileFields fields;
  std::vector<Finding> findings;
  std::optional<console::ProgramEnd> failure;
  std::size_t failureOffset = 0;
  // Said after each problem of a file that cannot stop the program, which
  // are then warnings: empty for a file it reads.
  std::string unread;
};

struct Totals {
  int files = 0;
  int errors = 0;
  int warnings = 0;
};

struct Run {
  const CheckOptions& options;
  std::FILE* out;
  Totals totals;
};

void Print(Run& run, Level level, const std::string& line) {
  (level == Level::Error ? run.totals.errors : run.totals.warnings) += 1;
  if (run.options.quiet && level != Level::Error) return;
  std::fprintf(run.out, "%s\n", line.c_str());
}

// A failure to open or read, as an error, or as a warning where the
// program never opens or reads so far.
void PrintFailure(Run& run, const console::ProgramEnd& end,
                  const std::string& unread) {
  std::string line = ReaderFailureText(end);
  if (unread.empty()) return Print(run, Level::Error, line);
  std::size_t at = line.find(": error: ");
  line.replace(at, 9, ": warning: ");
  Print(run, Level::Warning, line + " " + unread);
}

std::string AllBytes(int fd) {
  std::string bytes;
  unsigned char block[65536];
  for (;;) {
    int got = topics::ReadFileAt(fd, static_cast<std::int64_t>(bytes.size()),
                                 block, sizeof block);
    if (got <= 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(block),
                 static_cast<std::size_t>(got));
  }
}

PlacedText ReadPlaced(topics::DataFile& file, topics::Field field) {
  PlacedText text;
  text.text = topics::ReadTextField(file, field);
  text.start = static_cast<std::size_t>(topics::FieldStart(file));
  text.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  return text;
}

// The count and every counted record, read as the program reads them; the
// menu's records past the 18th too, which the program leaves unread.
void ReadFields(CheckedFile& checked, Kind kind) {
  topics::DataFile& file = *checked.file;
  FileFields& fields = checked.fields;
  bool list = kind == Kind::List;
  fields.count = topics::ReadIntegerField(
      file, list ? topics::kCountOfTopics : topics::kCountOfTerms);
  fields.countStart = static_cast<std::size_t>(topics::FieldStart(file));
  // The tables the program makes for the count, which fail as its do.
  topics::MakeTextTable(
      list ? std::min<int>(fields.count, topics::kMaxTopics) : fields.count,
      file);
  using topics::FieldRole;
  for (int i = 1; i <= fields.count; ++i) {
    fields.firsts.push_back(
        ReadPlaced(file, {list ? FieldRole::TopicName : FieldRole::Term, i}));
    fields.seconds.push_back(ReadPlaced(
        file, {list ? FieldRole::TopicFile : FieldRole::Definition, i}));
  }
  fields.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  fields.endMet = file.atEnd;
}

std::vector<std::string> TextsOf(const std::vector<PlacedText>& placed) {
  std::vector<std::string> texts;
  texts.reserve(placed.size());
  for (const PlacedText& text : placed) texts.push_back(text.text);
  return texts;
}

void CheckScreens(CheckedFile& checked) {
  const FileFields& fields = checked.fields;
  for (const TallQuestion& tall :
       TallQuestions(TextsOf(fields.firsts), TextsOf(fields.seconds),
                     fields.utf8 ? text::TextEncoding::Utf8
                                 : text::TextEncoding::CodePage437)) {
    std::string rows = tall.rows == 0 ? "more than a screen of"
                                      : std::to_string(tall.rows) + " or more";
    checked.findings.push_back(
        {.offset = fields.firsts[tall.term].start,
         .text = "the question screen of term " +
                 std::to_string(tall.term + 1) + " can take " + rows +
                 " rows with its definition and the three others that take "
                 "the most, and the program prints to 24: the term scrolls "
                 "off the top"});
  }
}

void ApplyRules(CheckedFile& checked, Kind kind) {
  const std::string& bytes = checked.bytes;
  FileFields& fields = checked.fields;
  fields.utf8 = std::string_view(bytes).starts_with(kUtf8Mark);
  // A record cut off by a failure is left out of the rules on texts.
  fields.firsts.resize(fields.seconds.size());
  CheckLineEnds(bytes, fields, checked.findings);
  CheckEncoding(bytes, fields.utf8, checked.findings);
  if (!checked.failure) {
    CheckUncounted(bytes, fields, kind == Kind::List ? "topics" : "terms",
                   checked.findings);
  }
  if (kind == Kind::List) {
    CheckListTexts(bytes, fields, checked.findings);
    return;
  }
  CheckTopicTexts(bytes, fields, checked.findings);
  if (checked.failure) return;
  CheckTermCount(fields, checked.findings);
  CheckScreens(checked);
}

void Examine(CheckedFile& checked, Kind kind) {
  try {
    ReadFields(checked, kind);
  } catch (const console::ProgramEnd& end) {
    checked.failure = end;
    checked.failureOffset =
        static_cast<std::size_t>(topics::FieldStart(*checked.file));
    // The program reads no record of the list past the 18th.
    int record = checked.file->trail.field.record;
    if (kind == Kind::List && record > topics::kMaxTopics &&
        checked.unread.empty()) {
      checked.unread =
          "(the menu shows the first 18 topics, and the program reads no "
          "further)";
    }
  }
  checked.bytes = AllBytes(checked.file->fd);
  ApplyRules(checked, kind);
}

// Prints the file's findings in the order of their places, its failure
// among them.
void PrintFindings(Run& run, CheckedFile& checked) {
  ++run.totals.files;
  std::stable_sort(checked.findings.begin(), checked.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return a.offset + 1 < b.offset + 1;  // the file first
                   });
  bool failurePrinted = !checked.failure;
  const std::string& name = topics::ShownName(*checked.file);
  for (const Finding& finding : checked.findings) {
    if (!failurePrinted && finding.offset != kWholeFile &&
        finding.offset > checked.failureOffset) {
      PrintFailure(run, *checked.failure, checked.unread);
      failurePrinted = true;
    }
    Message message{.file = name, .level = finding.level, .text = finding.text};
    if (finding.offset != kWholeFile) {
      auto place = topics::PositionAt(
          *checked.file, static_cast<std::int64_t>(finding.offset));
      if (place) {
        message.line = place->line;
        message.column = place->column;
      }
    }
    Level level = checked.unread.empty() ? finding.level : Level::Warning;
    std::string line = MessageLine(message);
    Print(run, level,
          checked.unread.empty() ? line : line + " " + checked.unread);
  }
  if (!failurePrinted) PrintFailure(run, *checked.failure, checked.unread);
}

std::string TopicLetter(std::size_t index) {
  if (index < static_cast<std::size_t>(topics::kMaxTopics))
    return std::string("topic ") + static_cast<char>('A' + index);
  return "topic " + std::to_string(index + 1);
}

// Each topic the list names, opened as the program opens the one chosen.
void CheckTopicsOf(Run& run, CheckedFile& list) {
  std::set<std::string> seen;
  const FileFields& fields = list.fields;
  for (std::size_t i = 0; i < fields.seconds.size(); ++i) {
    auto line = topics::PositionAt(
        *list.file, static_cast<std::int64_t>(fields.seconds[i].start));
    topics::NameSource namedBy{
        .place = topics::ShownName(*list.file) +
                 (line ? ":" + std::to_string(line->line) : ""),
        .who = TopicLetter(i),
        .encoding = list.file->encoding};
    CheckedFile topic;
    if (list.failure && list.unread.empty()) {
      topic.unread =
          "(the program stops at the topic list before it comes to this)";
    } else if (i >= static_cast<std::size_t>(topics::kMaxTopics)) {
      topic.unread = "(the menu does not show " + TopicLetter(i) +
                     ", so the program never reads it)";
    }
    try {
      topics::OpenDataFile(*topic.file, ".\\" + fields.seconds[i].text,
                           namedBy);
    } catch (const console::ProgramEnd& end) {
      PrintFailure(run, end, topic.unread);
      continue;
    }
    if (!seen.insert(topics::ShownName(*topic.file)).second) continue;
    Examine(topic, Kind::Topic);
    PrintFindings(run, topic);
  }
}

// Topic files here that the list does not name: an import killed between
// its two renames leaves one, and nothing else would ever show it.
void NameUnlistedFiles(Run& run, const CheckedFile& list) {
  std::set<std::pair<dev_t, ino_t>> listed;
  auto identity = [](const std::string& path, std::pair<dev_t, ino_t>& id) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    id = {info.st_dev, info.st_ino};
    return true;
  };
  std::pair<dev_t, ino_t> id;
  for (const PlacedText& file : list.fields.seconds) {
    topics::NameResolution found;
    if (topics::ResolveDataFileName(file.text, found) == 0 &&
        identity(found.path, id))
      listed.insert(id);
  }
  std::vector<std::string> unlisted;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
    std::string name = entry.path().filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    if (!upper.ends_with(".DAT") || upper == "DATLOC.DAT" ||
        !identity(entry.path().string(), id) || listed.count(id) > 0)
      continue;
    unlisted.push_back(name);
  }
  std::sort(unlisted.begin(), unlisted.end());
  for (const std::string& name : unlisted) {
    Print(run, Level::Warning,
          name +
              ": warning: no topic of the topic list is in this file, so "
              "the program never shows it");
  }
}

void CheckFolder(Run& run) {
  CheckedFile list;
  try {
    topics::OpenDataFile(*list.file, ".\\DATLOC.DAT");
  } catch (const console::ProgramEnd& end) {
    PrintFailure(run, end, "");
    return;
  }
  Examine(list, Kind::List);
  PrintFindings(run, list);
  CheckTopicsOf(run, list);
  if (!list.failure) NameUnlistedFiles(run, list);
}

bool IsListName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(c));
  return name == "DATLOC.DAT";
}

void CheckNamedFile(Run& run, const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Print(run, Level::Error,
          path + ": error: " +
              console::ErrorMessage(topics::OpenErrorNumber(errno)) + ": " +
              std::strerror(errno));
    return;
  }
  CheckedFile checked;
  AttachDescriptor(*checked.file, fd, path);
  Examine(checked, IsListName(path) ? Kind::List : Kind::Topic);
  PrintFindings(run, checked);
}

}  // namespace

int Check(const CheckOptions& options, std::FILE* out) {
  Run run{.options = options, .out = out, .totals = {}};
  if (options.files.empty()) CheckFolder(run);
  for (const std::string& path : options.files) CheckNamedFile(run, path);
  if (!options.quiet) {
    std::fprintf(out, "quillory-topic: %s checked: %s, %s\n",
                 CountText(run.totals.files, "file", "files").c_str(),
                 CountText(run.totals.errors, "error", "errors").c_str(),
                 CountText(run.totals.warnings, "warning", "warnings").c_str());
  }
  return run.totals.errors > 0 ? 1 : 0;
}

}  // namespace topic_tool
