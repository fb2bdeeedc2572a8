// Reading rows ahead only as far as the header rules look, and those rules.
#include "topic_tool/decks/deck_reader_rows.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "topic_tool/decks/card_text.h"

namespace topic_tool {
namespace {

// First cells that make the first row a header row, in lower case.
constexpr std::string_view kHeaderWords[] = {
    "term",     "terms",  "word",       "words",       "front",
    "question", "prompt", "definition", "definitions", "meaning",
    "back",     "answer", "translation"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

std::string LowerTrimmed(std::string_view text) {
  std::string lower(TrimBlanks(text));
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

bool IsExportMarker(const SourceRecord& record) {
  if (record.fields[0].value != kExportMarker) return false;
  for (std::size_t i = 1; i < record.fields.size(); ++i) {
    if (!record.fields[i].value.empty()) return false;
  }
  return true;
}

bool LooksLikeHeader(const SourceRecord& record) {
  if (record.fields.size() < 2) return false;
  for (int i = 0; i < 2; ++i) {
    std::string cell = LowerTrimmed(record.fields[i].value);
    if (std::find(std::begin(kHeaderWords), std::end(kHeaderWords), cell) ==
        std::end(kHeaderWords))
      return false;
  }
  return true;
}

bool StartsWithCapital(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  // Latin capitals, and those of Latin-1 Supplement in UTF-8 (C3 80..9E).
  return (c >= 'A' && c <= 'Z') || (c == 0xC3 && text.size() > 1 &&
                                    static_cast<unsigned char>(text[1]) < 0x9F);
}

bool StartsWithLetter(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC3;
}

// A header row a word list does not recognise: its first two cells start
// with capitals, while those of the rows after it (the first 50) mostly
// start with small letters.
bool UnlikeTheRest(RecordStream& records, std::size_t first) {
  const SourceRecord& head = records.ahead[first];
  if (head.fields.size() < 2 || !StartsWithCapital(head.fields[0].value) ||
      !StartsWithCapital(head.fields[1].value))
    return false;
  int rows = 0, capitals = 0;
  for (std::size_t r = first + 1; rows < 50 && Ahead(records, r) != nullptr;
       ++r) {
    const SourceRecord& record = records.ahead[r];
    if (record.fields.size() < 2) continue;
    for (int c = 0; c < 2; ++c) {
      if (!StartsWithLetter(record.fields[c].value)) continue;
      ++rows;
      capitals += StartsWithCapital(record.fields[c].value);
    }
  }
  return rows >= 4 && capitals * 4 <= rows;
}

}  // namespace

// Record `r` (from 0), read ahead to it; null past the last. REQUIRES: no
// record was read past those read ahead.
const SourceRecord* Ahead(RecordStream& records, std::size_t r) {
  while (records.ahead.size() <= r) {
    SourceRecord record;
    if (!NextRecord(records.cursor, record)) return nullptr;
    records.ahead.push_back(std::move(record));
    ++records.count;
  }
  return &records.ahead[r];
}

// Record `r`, the one after the record asked for before: one read ahead, or
// else the next, which stays until the next call; null past the last.
const SourceRecord* RecordAt(RecordStream& records, std::size_t r) {
  if (r < records.ahead.size()) return &records.ahead[r];
  if (!NextRecord(records.cursor, records.current)) return nullptr;
  ++records.count;
  return &records.current;
}

std::size_t FirstCardRecord(const SourceText& source,
                            const DeckRequest& request, RecordStream& records,
                            Deck& deck, Diagnostics& diagnostics) {
  std::size_t first = 0;
  if (Ahead(records, 0) != nullptr && IsExportMarker(records.ahead[0])) {
    deck.exact = true;
    return 1;
  }
  while (Ahead(records, first) != nullptr &&
         IsEmptyRecord(records.ahead[first]))
    ++first;
  if (first == records.ahead.size()) return first;
  const SourceRecord& head = records.ahead[first];
  if (request.header) return first + 1;
  if (deck.format != Format::Anki && LooksLikeHeader(head)) {
    ReportAt(diagnostics, source, head.fields[0].start, Level::Note,
             "taken as a header row, not as a card");
    return first + 1;
  }
  // Read ahead, the records may move: the head is found again after.
  if (UnlikeTheRest(records, first)) {
    ReportAt(diagnostics, source, records.ahead[first].fields[0].start,
             Level::Warning,
             "this first row looks unlike the rest (each of its cells starts "
             "with a capital, as headers do); if it names the columns, "
             "import again with --header");
  }
  return first;
}

}  // namespace topic_tool
