// Reading each file as the program reads it, with the program's reader and
// name rules, then the rules of check_rules.h and question_fit.h over what
// was read; every finding placed by the reader's own line count.
#include "topic_tool/check_verb.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/text_position.h"
#include "topic_tool/check/check_rules.h"
#include "topic_tool/check/question_fit.h"
#include "topic_tool/check/rule_set.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/temporary_files.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topics/data_file.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// One file being checked, read once; its lines are counted only where the
// findings are placed.
struct CheckedFile {
  DataKind kind = DataKind::Topic;
  DataFileText file{};
  std::vector<Finding> findings{};
  // Kept apart from the findings, in the order of their terms: a large
  // topic can have one for nearly every term, and each is told from its
  // numbers only as it is printed.
  std::vector<TallQuestion> tall{};
  // Said after each problem of a file that cannot stop the program, which
  // are then warnings: empty for a file it reads.
  std::string unread{};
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
  // The lines printed, written out a stretch at a time: a large topic can
  // have tens of thousands.
  std::string pending{};
};

constexpr std::size_t kPendingBytes = 64 * 1024;

void WritePending(Run& run) {
  std::fwrite(run.pending.data(), 1, run.pending.size(), run.out);
  run.pending.clear();
}

void Print(Run& run, Level level, std::string_view line) {
  (level == Level::Error ? run.totals.errors : run.totals.warnings) += 1;
  if (run.options.quiet && level != Level::Error) return;
  run.pending += line;
  run.pending += '\n';
  if (run.pending.size() >= kPendingBytes) WritePending(run);
}

// A failure to open or read, as an error, or as a warning where the
// program never opens or reads so far.
void PrintFailure(Run& run, const topics::FileFailure& failure,
                  const std::string& unread) {
  Level level = unread.empty() ? Level::Error : Level::Warning;
  std::string line = FailureLine(failure, level);
  Print(run, level, unread.empty() ? line : line + " " + unread);
}

// The program reads no record of the list past the 18th.
void Examine(CheckedFile& checked) {
  const DataFileText& file = checked.file;
  if (file.failure && checked.kind == DataKind::List &&
      file.failedField.record > topics::kMaxTopics && checked.unread.empty()) {
    checked.unread =
        "(the menu shows the first 18 topics, and the program reads no "
        "further)";
  }
  ApplyRules(checked.file, checked.kind, checked.findings, checked.tall);
}

// A line of a file's report: a finding, or a tall screen.
struct Entry {
  const Finding* finding = nullptr;
  const TallQuestion* tall = nullptr;
};

std::size_t OffsetOf(const CheckedFile& checked, const Entry& entry) {
  return entry.finding != nullptr ? entry.finding->offset
                                  : checked.file.firsts[entry.tall->term].start;
}

// Appends the entry's line to `out`; returns the level it is printed at.
Level AppendLine(CheckedFile& checked, const Entry& entry, std::string& out) {
  DataFileText& file = checked.file;
  std::size_t offset = OffsetOf(checked, entry);
  topics::TextPosition place{.line = 0, .column = 0};
  if (offset != kWholeFile) {
    if (auto at = PositionIn(file, offset)) place = *at;
  }
  if (entry.finding != nullptr) {
    AppendMessageLine(out, file.shownName, place.line, place.column,
                      entry.finding->level, entry.finding->text);
  } else {
    // Made where it is printed: a large topic has a tall screen a term.
    AppendMessageLine(out, file.shownName, place.line, place.column,
                      Level::Warning, "");
    AppendTallText(out, *entry.tall);
  }
  Level level =
      entry.finding != nullptr ? entry.finding->level : Level::Warning;
  if (checked.unread.empty()) return level;
  out += " " + checked.unread;
  return Level::Warning;
}

// Prints the file's findings in the order of their places, its failure
// among them; at one place, the tall screens come after the rest.
void PrintFindings(Run& run, CheckedFile& checked) {
  ++run.totals.files;
  // The order is sorted, not the findings, which are large to move.
  const std::vector<Finding>& findings = checked.findings;
  std::vector<std::uint32_t> order(findings.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) {
                     // The whole file first.
                     return findings[a].offset + 1 < findings[b].offset + 1;
                   });
  std::vector<Entry> entries;
  entries.reserve(findings.size() + checked.tall.size());
  auto next = order.begin();
  for (const TallQuestion& tall : checked.tall) {
    std::size_t offset = checked.file.firsts[tall.term].start;
    for (; next != order.end() && findings[*next].offset + 1 <= offset + 1;
         ++next)
      entries.push_back({.finding = &findings[*next]});
    entries.push_back({.tall = &tall});
  }
  for (; next != order.end(); ++next)
    entries.push_back({.finding = &findings[*next]});

  DataFileText& file = checked.file;
  bool failurePrinted = !file.failure;
  for (const Entry& entry : entries) {
    std::size_t offset = OffsetOf(checked, entry);
    if (!failurePrinted && offset != kWholeFile &&
        offset > file.failedFieldStart) {
      PrintFailure(run, file.failure, checked.unread);
      failurePrinted = true;
    }
    // Made where it is printed: a large topic has a line for each term.
    std::size_t before = run.pending.size();
    Level level = AppendLine(checked, entry, run.pending);
    (level == Level::Error ? run.totals.errors : run.totals.warnings) += 1;
    if (run.options.quiet && level != Level::Error) {
      run.pending.resize(before);
      continue;
    }
    run.pending += '\n';
    if (run.pending.size() >= kPendingBytes) WritePending(run);
  }
  if (!failurePrinted) PrintFailure(run, file.failure, checked.unread);
}

std::string TopicLetter(std::size_t index) {
  if (index < static_cast<std::size_t>(topics::kMaxTopics))
    return std::string("topic ") + static_cast<char>('A' + index);
  return "topic " + std::to_string(index + 1);
}

// Each topic the list names, opened as the program opens the one chosen.
void CheckTopicsOf(Run& run, CheckedFile& list) {
  std::set<std::string> seen;
  DataFileText& fields = list.file;
  for (std::size_t i = 0; i < fields.seconds.size(); ++i) {
    auto line = PositionIn(fields, fields.seconds[i].start);
    topics::NameSource namedBy{
        .place =
            fields.shownName + (line ? ":" + std::to_string(line->line) : ""),
        .who = TopicLetter(i),
        .encoding = fields.utf8 ? text::TextEncoding::Utf8
                                : text::TextEncoding::CodePage437};
    CheckedFile topic;
    if (fields.failure && list.unread.empty()) {
      topic.unread =
          "(the program stops at the topic list before it comes to this)";
    } else if (i >= static_cast<std::size_t>(topics::kMaxTopics)) {
      topic.unread = "(the menu does not show " + TopicLetter(i) +
                     ", so the program never reads it)";
    }
    topics::NameResolution found;
    std::string name = ".\\" + std::string(fields.seconds[i].Text());
    // A topic named twice is checked once.
    if (topics::ResolveDataFileName(name, found, namedBy.encoding) == 0 &&
        seen.count(topics::PathFromHere(found.path)) > 0)
      continue;
    topic.file = ReadNamedDataFile(name, namedBy, {});
    if (topic.file.failure && topic.file.failure.offset < 0) {
      PrintFailure(run, topic.file.failure, topic.unread);
      continue;
    }
    seen.insert(topic.file.shownName);
    Examine(topic);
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
  for (const PlacedText& file : list.file.seconds) {
    topics::NameResolution found;
    if (topics::ResolveDataFileName(std::string(file.Text()), found) == 0 &&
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

// Temporaries that no writer holds any more, here and beside the list: a
// run stopped by SIGKILL or a crash leaves them, and they can be large.
void NameLeftTemporaries(Run& run) {
  std::vector<std::pair<std::string, off_t>> left;
  auto add = [&](const std::string& path, off_t size) {
    left.emplace_back(path.starts_with("./") ? path.substr(2) : path, size);
  };
  ForEachLeftTemporary(".", add);
  std::string listFolder = ListRealFolder();
  std::error_code ignored;
  if (!std::filesystem::equivalent(listFolder, ".", ignored))
    ForEachLeftTemporary(listFolder, add);
  std::sort(left.begin(), left.end());
  for (const auto& [name, size] : left) {
    std::string line =
        name + ": warning: a temporary file (" + std::to_string(size);
    Print(run, Level::Warning,
          line +
              " bytes) left by a run of quillory-topic that was stopped; "
              "the next import, fix, edit, rename, move or remove deletes "
              "it");
  }
}

void CheckFolder(Run& run) {
  CheckedFile list{.kind = DataKind::List};
  list.file = ReadNamedDataFile(".\\DATLOC.DAT", {}, {.kind = DataKind::List});
  if (list.file.failure && list.file.failure.offset < 0) {
    PrintFailure(run, list.file.failure, "");
    return;
  }
  Examine(list);
  PrintFindings(run, list);
  CheckTopicsOf(run, list);
  if (!list.file.failure) NameUnlistedFiles(run, list);
}

bool IsListName(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name) c = static_cast<char>(std::toupper(c));
  return name == "DATLOC.DAT";
}

void CheckNamedFile(Run& run, const std::string& path) {
  CheckedFile checked{.kind =
                          IsListName(path) ? DataKind::List : DataKind::Topic};
  checked.file = ReadDataFileAt(path, path, {.kind = checked.kind});
  if (checked.file.failure && checked.file.failure.offset < 0) {
    Print(run, Level::Error, FailureLine(checked.file.failure, Level::Error));
    return;
  }
  Examine(checked);
  PrintFindings(run, checked);
}

}  // namespace

Exit Check(const CheckOptions& options, std::FILE* out) {
  Run run{.options = options, .out = out, .totals = {}};
  if (options.files.empty()) {
    CheckFolder(run);
    NameLeftTemporaries(run);
  }
  for (const std::string& path : options.files) CheckNamedFile(run, path);
  WritePending(run);
  if (!options.quiet) {
    std::fprintf(out, "quillory-topic: %s checked: %s, %s\n",
                 CountText(run.totals.files, "file", "files").c_str(),
                 CountText(run.totals.errors, "error", "errors").c_str(),
                 CountText(run.totals.warnings, "warning", "warnings").c_str());
  }
  return run.totals.errors > 0 ? Exit::Failed : Exit::Done;
}

}  // namespace topic_tool
