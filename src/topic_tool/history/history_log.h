// The history of answers as the tool reads it: the file found as the program
// finds it, read once and parsed in one sweep into the passes, the cards and
// their Leitner boxes. Only the rows of one folder count; rows of topics or
// terms that are no longer there are kept in the file and simply match
// nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "review/answer_history.h"

namespace topic_tool {

inline constexpr std::string_view kHistoryHeader =
    "time\tfolder\ttopic\tterm\ttries\tseconds\n";

// The file the program appends to: QUILLORY_HISTORY, else the default one.
struct HistoryPlace {
  std::string path;
  bool named = false;  // by QUILLORY_HISTORY
};
HistoryPlace FindHistory();

// Reads the whole file at `path`; false with the system's reason.
bool ReadHistoryFile(const std::string& path, std::string& bytes,
                     std::string* error);

// Days since 1970-01-01 in the local time of now, from the realtime clock.
std::int32_t LocalToday();

// A Leitner box's wait: box k is due 2^(k-1) days after its last pass.
inline constexpr int kTopBox = 6;

struct HistoryEntry {
  std::int32_t card = 0;
  std::int32_t pass = 0;
  std::int32_t day = 0;  // the local day of the answer
  std::int32_t tries = 0;
  float seconds = 0;
};

struct HistoryCard {
  std::int32_t topic = 0;
  std::string_view rawTerm;  // as escaped in the file
  int box = 1;
  std::int32_t lastDay = 0;
  std::int32_t lastPass = -1;
  float lastSeconds = 0;
  std::int64_t misses = 0;  // tries past the first, over every pass
  std::int32_t DueDay() const { return lastDay + (1 << (box - 1)); }
};

struct HistoryPass {
  std::int32_t topic = 0;
  std::int32_t day = 0;
  std::int32_t terms = 0;
  std::int32_t rightFirst = 0;
  std::int64_t lastTime = 0;
};

struct HistoryTopic {
  std::string_view rawFile;  // as escaped in the file
  std::vector<std::int32_t> passes{};
  std::unordered_map<std::string_view, std::int32_t> cards{};
};

struct History {
  std::string bytes;  // the whole file; the views above point into it
  std::vector<HistoryTopic> topics;
  std::vector<HistoryCard> cards;
  std::vector<HistoryPass> passes;
  std::vector<HistoryEntry> entries;  // in the file's order
  int brokenRows = 0;
};

// Parses `bytes` (the file called `shownName`), keeping the rows of
// `folder`. Each broken row is skipped with a warning on `err` naming its
// line (the first ten of them, then their count).
void ParseHistory(std::string bytes, std::string_view folder,
                  const std::string& shownName, std::FILE* err,
                  History& history);

// The topic of `file` (compared without regard to letter case), or -1.
int HistoryTopicOf(const History& history, std::string_view file);

// TAB, CR, LF and backslash back from their escapes.
std::string UnescapedField(std::string_view raw);

// "2026-12-24" for a day number.
std::string DayText(std::int32_t day);

}  // namespace topic_tool
