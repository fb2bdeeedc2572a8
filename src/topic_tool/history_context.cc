// The list and the history read for a verb, and the topics matched between
// them by file name.
#include "topic_tool/history_context.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <utility>

#include <strings.h>

#include "history/history_row.h"
#include "text/code_page_text.h"

namespace topic_tool {
namespace {

// The displayed name must match exactly, the file name without regard to letter case. The sizes
// are compared first because strncasecmp is bounded by the wanted name alone.
bool Matches(const Listed& topic, const std::string& wanted) {
  return topic.name == wanted ||
         (topic.file.size() == wanted.size() &&
          strncasecmp(topic.file.data(), wanted.data(), wanted.size()) == 0);
}

// Returns false in every case, so that a caller can report and give up in one statement.
bool Failure(Diagnostics& diagnostics, std::string text) {
  Report(diagnostics, {.level = Level::Error, .text = std::move(text)});
  return false;
}

bool ReadFolderAndHistory(const MemoryOptions& options, HistoryRules rules,
                          Context& context, Diagnostics& diagnostics,
                          std::FILE* err) {
  if (!ReadTopicFolder(context.folder, diagnostics)) return false;
  if (!context.folder.hasList) {
    return Failure(diagnostics,
                   "there is no topic list (DATLOC.DAT) in this folder");
  }
  std::string error;
  // `rules` is the function's own copy, so the caller's rules keep their day.
  rules.today = options.today;
  if (!ReadHistory(options.history, std::filesystem::current_path().string(),
                   err, rules, context.history, &error)) {
    return Failure(
        diagnostics,
        "the history " + options.history + " cannot be read: " + error +
            (errno == ENOENT ? " (quillory-topic history on starts one)" : ""));
  }
  return true;
}

Listed ListedOf(const DataFileText& list, std::size_t i,
                const History& history) {
  std::string recordName(list.firsts[i].Text());
  std::string recordFile(list.seconds[i].Text());
  Listed topic{
      .file = recordFile,
      .nameBytes = recordName,
      .name = list.utf8 ? recordName : text::Utf8OfCodePage(recordName)};
  // The history is searched by the UTF-8 form of the file name, while topic.file keeps the bytes
  // of the list. -1 means that no history row names the topic.
  topic.historyTopic = HistoryTopicOf(
      history, list.utf8 ? recordFile : text::Utf8OfCodePage(recordFile));
  return topic;
}

}  // namespace

// Fills context.topics in the order of the list, not of the options; with no topics asked for, it
// takes them all. On false the context may be partly filled.
bool LoadContext(const MemoryOptions& options, HistoryRules rules,
                 Context& context, Diagnostics& diagnostics, std::FILE* err) {
  if (!ReadFolderAndHistory(options, rules, context, diagnostics, err))
    return false;
  const DataFileText& list = context.folder.list;
  std::set<std::string> found;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    Listed topic = ListedOf(list, i, context.history);
    bool wanted = options.topics.empty();
    // Runs through all the names without stopping at a match: a topic asked for by both name and
    // file must mark both as found, or the check below would refuse one of them.
    for (const std::string& name : options.topics) {
      if (Matches(topic, name)) {
        wanted = true;
        found.insert(name);
      }
    }
    if (wanted) context.topics.push_back(std::move(topic));
  }
  for (const std::string& name : options.topics) {
    if (found.count(name) == 0)
      return Failure(diagnostics, "the topic list names no topic " + name);
  }
  return true;
}

// Turns the links around: for each history topic, its index in context.topics, or -1 when none of
// the chosen topics belongs to it.
std::vector<int> ListedOfHistoryTopic(const Context& context) {
  std::vector<int> listed(context.history.topics.size(), -1);
  for (std::size_t i = 0; i < context.topics.size(); ++i) {
    int h = context.topics[i].historyTopic;
    // When two listed topics share a history topic, the first in the list keeps it.
    if (h >= 0 && listed[h] < 0) listed[h] = static_cast<int>(i);
  }
  return listed;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace topic_tool
