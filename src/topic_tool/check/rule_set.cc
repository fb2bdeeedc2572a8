// The rules in the order check applies them, and the first of their
// findings in the order check prints them.
#include "topic_tool/check/rule_set.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

#include "text/text_encoding.h"
#include "text/text_position.h"
#include "topic_tool/files/topic_folder.h"
#include "topics/data_format.h"

namespace topic_tool {
namespace {

void AppendNumber(std::string& out, std::size_t number) {
  char digits[24];
  auto made = std::to_chars(digits, digits + sizeof digits, number);
  out.append(digits, static_cast<std::size_t>(made.ptr - digits));
}

// Two topics that name one file drill the same cards, and an edit or an
// import --replace of one changes the other.
void CheckSharedFiles(const DataFileText& list, std::vector<Finding>& found) {
  for (const std::vector<std::size_t>& group : TopicsSharingFiles(list)) {
    std::string topics = "topics " + std::to_string(group[0] + 1) + " and ";
    topics += group.size() == 2 ? std::to_string(group[1] + 1)
                                : CountText(static_cast<int>(group.size() - 1),
                                            "other", "others");
    found.push_back({.offset = list.seconds[group[1]].start,
                     .text = topics + " name one file, " +
                             std::string(list.seconds[group[0]].Text()) +
                             ": they are one set of cards, and a change to "
                             "one changes them all"});
  }
}

// The finding check prints first: the whole file's before any placed one,
// then the earliest place, a tall screen after the others at its place.
Finding FirstFinding(const DataFileText& file,
                     const std::vector<Finding>& findings,
                     const std::vector<TallQuestion>& tall) {
  // Shifted by one, the whole file's kWholeFile comes before every place.
  const Finding* first = nullptr;
  for (const Finding& finding : findings) {
    if (first == nullptr || finding.offset + 1 < first->offset + 1)
      first = &finding;
  }
  if (tall.empty()) return *first;
  std::size_t tallOffset = file.firsts[tall[0].term].start;
  if (first != nullptr && first->offset + 1 <= tallOffset + 1) return *first;
  Finding made{.offset = tallOffset, .text = {}};
  AppendTallText(made.text, tall[0]);
  return made;
}

}  // namespace

void ApplyRules(DataFileText& file, DataKind kind,
                std::vector<Finding>& findings,
                std::vector<TallQuestion>& tall) {
  std::string_view bytes = file.bytes;
  file.firsts.resize(file.seconds.size());
  bool failed = static_cast<bool>(file.failure);
  bool list = kind == DataKind::List;
  CheckLineEnds(bytes, file, findings);
  CheckEncoding(bytes, file.utf8, findings);
  if (!failed) CheckUncounted(bytes, file, list ? "topics" : "terms", findings);
  if (list) CheckListTexts(bytes, file, findings);
  if (list) CheckSharedFiles(file, findings);
  bool controls = !list && CheckTopicTexts(bytes, file, findings);
  if (list || failed) return;
  CheckTermCount(file, findings);
  tall = TallQuestionsOf(
      file.firsts, file.seconds,
      file.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437,
      controls);
}

void AppendTallText(std::string& out, const TallQuestion& tall) {
  out += "the question screen of term ";
  AppendNumber(out, tall.term + 1);
  out += " can take ";
  if (tall.rows == 0) {
    out += "more than a screen of";
  } else {
    AppendNumber(out, static_cast<std::size_t>(tall.rows));
    out += " or more";
  }
  out +=
      " rows with its definition and the three others that take the most, "
      "and the program prints to 24: the term scrolls off the top";
}

int ReportTopicFindings(DataFileText& topic, Diagnostics& diagnostics) {
  std::vector<Finding> findings;
  std::vector<TallQuestion> tall;
  ApplyRules(topic, DataKind::Topic, findings, tall);
  std::size_t count = findings.size() + tall.size();
  if (count == 0) return 0;
  Finding first = FirstFinding(topic, findings, tall);
  int errors = 0;
  for (const Finding& finding : findings)
    errors += finding.level == Level::Error;
  Message told{.file = topic.shownName,
               .level = first.level,
               .text = std::move(first.text)};
  if (first.offset != kWholeFile) {
    // Only the lines up to the finding's are counted, and not kept: the
    // rest of a large topic's lines would cost more than all the rules.
    topic.lineStarts = text::LineStarts(
        topic.bytes.substr(0, std::min(first.offset + 1, topic.bytes.size())));
    if (std::optional<topics::TextPosition> at =
            PositionIn(topic, first.offset)) {
      told.line = at->line;
      told.column = at->column;
    }
    topic.lineStarts.clear();
  }
  Report(diagnostics, std::move(told));
  if (count == 1) return 0;
  int warnings = static_cast<int>(count) - errors;
  std::string all = errors == 0
                        ? CountText(warnings, "warning", "warnings")
                        : CountText(errors, "error", "errors") + " and " +
                              CountText(warnings, "warning", "warnings");
  Report(diagnostics, {.file = topic.shownName,
                       .level = Level::Note,
                       .text = "check finds " + all +
                               " in this topic in all, the first "
                               "above; quillory-topic check " +
                               topic.shownName + " lists them"});
  return static_cast<int>(count) - 1;
}

}  // namespace topic_tool
