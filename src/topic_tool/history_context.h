// What missed, due and stats share: the folder's topic list and the history
// read once, matched against the topics the list names now, and the topic
// of chosen cards that missed and due write.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_log.h"
#include "history/history_row.h"
#include "topic_tool/files/topic_folder.h"
#include "topic_tool/history_verbs.h"

namespace topic_tool {

// The history as the program and the tool both read it.
using history::DayText;
using history::FindHistory;
using history::History;
using history::HistoryCard;
using history::HistoryPass;
using history::HistoryPlace;
using history::HistoryRules;
using history::HistoryTopic;
using history::HistoryTopicOf;
using history::kHistoryHeader;
using history::LocalToday;
using history::ReadHistory;
using history::ReadHistoryBytes;
using history::SecondsOf;
using history::UnescapedField;

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitWrongUse = 2;

// An error line on `err`; returns kExitFailed.
int HistoryFailure(std::FILE* err, const std::string& text);

// A topic of the folder's list as the verbs see it.
struct Listed {
  std::string file;
  std::string nameBytes;  // in the list's encoding
  std::string name;       // UTF-8
  int historyTopic = -1;
};

struct Context {
  TopicFolder folder;
  History history;
  std::vector<Listed> topics;  // those asked for, in list order
};

// The folder's list and the history of this folder, read by `rules`; false
// after saying why on `err`.
bool LoadContext(const MemoryOptions& options, HistoryRules rules,
                 Context& context, std::FILE* err);

// Which listed topic each topic of the history is, or -1.
std::vector<int> ListedOfHistoryTopic(const Context& context);

struct Chosen {
  int topic;  // listed
  std::int32_t card;
};

// The slowest answered cards of the topics of `chosen`, slowest first.
std::vector<Chosen> SlowestOf(const Context& context,
                              const std::vector<Chosen>& chosen);

// Writes the cards `chosen` (and, below four, the first of `fill`) as the
// topic `name` (UTF-8), in place of the topic of that name if the list has
// one, and says so on `out`; `what` is "missed" or "due".
int WriteTopic(const Context& context, const std::vector<Chosen>& chosen,
               const std::vector<Chosen>& fill, const std::string& name,
               const std::string& what, std::FILE* out, std::FILE* err);

// "a, b, c".
std::string Joined(const std::vector<std::string>& texts);

}  // namespace topic_tool
