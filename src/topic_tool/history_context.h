// What missed, due and stats share: the folder's topic list and the history
// read once, matched against the topics the list names now.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "history/history_log.h"
#include "history/history_row.h"
#include "topic_tool/files/diagnostics.h"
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
// with why in `diagnostics`. The history's reader warns on `err` as it reads.
bool LoadContext(const MemoryOptions& options, HistoryRules rules,
                 Context& context, Diagnostics& diagnostics, std::FILE* err);

// Which listed topic each topic of the history is, or -1.
std::vector<int> ListedOfHistoryTopic(const Context& context);

struct Chosen {
  int topic;  // listed
  std::int32_t card;
};

// "a, b, c".
std::string Joined(const std::vector<std::string>& texts);

}  // namespace topic_tool
