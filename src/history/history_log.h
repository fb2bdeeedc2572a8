// The history of answers as the program and the tool read it back: the file
// found as the program finds it, read once and parsed in one sweep into the
// passes and, per card, what its Leitner box and the verbs need. Only the rows
// of one folder count; rows of topics or terms that are no longer there are
// kept in the file and simply match nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_log.h"
#include "history/view_index.h"
#include "topics/file_bytes.h"

namespace history {

// The file's first line, as the program writes it, and as it wrote it
// before rows had a definition.
using console::kHistoryHeader;
inline constexpr std::string_view kSixFieldHeader =
    "time\tfolder\ttopic\tterm\ttries\tseconds\n";

// The file the program appends to: QUILLORY_HISTORY, else the default one.
struct HistoryPlace {
  std::string path;
  bool named = false;  // by QUILLORY_HISTORY
};
HistoryPlace FindHistory();

// Days since 1970-01-01 in the local time of now, from the realtime clock.
std::int32_t LocalToday();

// A Leitner box's wait: box k is due 2^(k-1) days after the day the card
// reached it. The first answer of a day moves the card, one box up when it
// was right the first time, back to box 1 when not; later answers that day
// leave it where it is, so cramming does not send a card away for weeks.
inline constexpr int kTopBox = 6;

// A card is its topic, term and definition: a term a topic holds twice is
// two cards. Rows without a definition count for the first card of their
// term, which takes the definition of the first row that has one.
struct HistoryCard {
  std::int32_t topic = 0;
  std::string_view rawTerm{};  // as escaped in the file
  std::string_view rawDefinition{};
  bool hasDefinition = false;
  std::int32_t sameTerm = -1;  // the next card of the same term, or -1
  int box = 1;
  std::int32_t boxDay = 0;  // the day it reached its box
  std::int32_t firstDay = 0;
  std::int32_t lastDay = 0;
  std::int32_t lastPass = -1;
  std::int32_t lastRow = -1;  // the row of its last answer, counted in order
  int lastTries = 0;
  std::int64_t misses = 0;  // tries past the first, over every pass
  // The first row that missed it on a day after HistoryRules::missedAfter.
  std::int32_t missedRow = -1;
  std::int32_t DueDay() const { return boxDay + (1 << (box - 1)); }
};

struct HistoryPass {
  std::int32_t topic = 0;
  std::int32_t day = 0;
  std::int32_t terms = 0;
  std::int32_t rightFirst = 0;
  std::int64_t lastTime = 0;
};

struct HistoryTopic {
  std::string_view rawFile{};  // as escaped in the file
  std::vector<std::int32_t> passes{};
  ViewIndex cards{};
  std::int32_t lastDay = 0;  // of its last answer
};

struct History {
  topics::FileBytes bytes;  // the views above point into these, when read
  std::vector<HistoryTopic> topics;
  std::vector<HistoryCard> cards;  // in the order of their first rows
  std::vector<HistoryPass> passes;
  std::int32_t rows = 0;  // of the folder, read
  int brokenRows = 0;
  int futureRows = 0;  // dated after HistoryRules::today, skipped
};

struct HistoryRules {
  // Rows that miss a card on a day after this one set its missedRow.
  std::int32_t missedAfter = std::numeric_limits<std::int32_t>::max();
  // Rows of a later day are skipped: a clock set wrong once must not hold a
  // card back, nor count as today.
  std::int32_t today = std::numeric_limits<std::int32_t>::max();
};

// The bytes of the file at `path`; false with the system's reason in
// `error` (and errno) when it cannot be read.
bool ReadHistoryBytes(const std::string& path, topics::FileBytes& bytes,
                      std::string* error);

// Reads the file at `path` into history.bytes and parses it (below); false
// with the system's reason in `error` when it cannot be read.
bool ReadHistory(const std::string& path, std::string_view folder,
                 std::FILE* err, HistoryRules rules, History& history,
                 std::string* error);

// Parses `bytes` (the file called `shownName`, which the caller keeps),
// keeping the rows of `folder`. Each broken row is skipped with a warning on
// `err` naming its line (the first ten of them, then their count).
void ParseHistory(std::string_view bytes, std::string_view folder,
                  const std::string& shownName, std::FILE* err,
                  HistoryRules rules, History& history);

// The topic of `file` (compared without regard to letter case), or -1.
int HistoryTopicOf(const History& history, std::string_view file);

// The card of `rawTerm` and `rawDefinition` (both escaped as in the file)
// in `topic`, or -1 when neither it nor a card of that term whose definition
// no row gave has been answered.
std::int32_t HistoryCardOf(const History& history, std::int32_t topic,
                           std::string_view rawTerm,
                           std::string_view rawDefinition);

// TAB, CR, LF and backslash back from their escapes.
std::string UnescapedField(std::string_view raw);

// "2026-12-24" for a day number.
std::string DayText(std::int32_t day);

}  // namespace history
