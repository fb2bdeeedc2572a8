// The rows of the history of answers: one for each term of a pass once it
// is answered right, with the tries it took and the seconds to its first
// answer. Nothing is read from the clocks, and nothing is written, unless a
// history is installed (console/answer_log.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "text/text_encoding.h"

namespace review {

// TAB, CR, LF and backslash as \t, \r, \n and \\, so a field never splits
// its row.
std::string EscapedHistoryField(std::string_view text);

// ISO 8601 with the offset: 2026-12-24T09:30:15+01:00.
std::string IsoTime(const console::WallTime& time);

// One row, its line end included. `term` and `definition` are UTF-8; the
// seconds are given to a tenth. The definition comes last, where a reader of
// the six fields before it does not look.
std::string HistoryRow(const console::WallTime& when, std::string_view folder,
                       std::string_view topic, std::string_view term, int tries,
                       std::int64_t firstAnswerNanos,
                       std::string_view definition);

// The topic file of the pass about to start, as the topic list names it.
void SetHistoryTopic(std::string_view topicFile, text::TextEncoding encoding);

// What one term's question screens count and time.
struct TermRecord {
  bool kept = false;  // a history is installed
  int tries = 0;
  std::int64_t shownAt = -1;
  std::int64_t firstAnswerNanos = -1;
};

TermRecord StartTermRecord();
// The first question screen of the term is up and waits for its answer.
void NoteQuestionShown(TermRecord& record);
void NoteAnswer(TermRecord& record);
// Appends the term's row to the history, if one is kept. The definition
// tells apart the cards of a term a topic holds twice.
void RecordTerm(const TermRecord& record, std::string_view term,
                std::string_view definition, text::TextEncoding encoding);

}  // namespace review
