// The record reader: one pass over the characters, one field at a time.
#include "topic_tool/delimited_reader.h"

namespace topic_tool {
namespace {

// Splits text into records by moving one offset, the cursor's, forward over it. ReadRecords takes
// fields until one is not followed by a separator, then steps over the line end. Whichever way
// TakeField reads a field, it leaves the cursor on a separator, on a line end or at the end of the
// text, and ReadRecords relies on that to get ahead in each round. Errors are reported on the way
// and do not stop the reading.
constexpr char32_t kQuote = U'"';

bool IsLineEnd(char32_t c) { return c == U'\r' || c == U'\n'; }

struct Cursor {
  const SourceText& source;
  const DelimitedSyntax& syntax;
  Diagnostics& diagnostics;
  std::size_t at;

  std::size_t Size() const { return source.text.size(); }
  // Past the end this gives 0, which a NUL in the text gives as well; where the two must be told
  // apart, the offset is compared with Size().
  char32_t Peek(std::size_t i) const {
    return i < Size() ? source.text[i] : char32_t{0};
  }
  bool EndsField(std::size_t i) const {
    return i >= Size() || source.text[i] == syntax.separator ||
           IsLineEnd(source.text[i]);
  }
};

// The offset of the quotation mark that closes the one at `open`, skipping
// doubled marks; Size() when there is none.
std::size_t ClosingQuote(const Cursor& cursor, std::size_t open) {
  std::size_t i = open + 1;
  while (i < cursor.Size()) {
    if (cursor.source.text[i] == kQuote) {
      // In `"a""b"` the mark at 2 is followed by another, so both are skipped, and the one at 5 is
      // returned.
      if (cursor.Peek(i + 1) != kQuote) return i;
      ++i;
    }
    ++i;
  }
  return i;
}

void TakeUnquoted(Cursor& cursor, SourceField& field) {
  std::size_t i = cursor.at;
  while (!cursor.EndsField(i)) ++i;
  // Appended, not assigned, since FinishStrict adds stray text to a value already taken: `"a" b`
  // becomes `ab`, with an error.
  field.value.append(cursor.source.text, cursor.at, i - cursor.at);
  cursor.at = i;
}

void TakeQuotedValue(Cursor& cursor, std::size_t open, std::size_t close,
                     SourceField& field) {
  field.quoted = true;
  for (std::size_t i = open + 1; i < close; ++i) {
    field.value.push_back(cursor.source.text[i]);
    if (cursor.source.text[i] == kQuote) ++i;  // the second of a pair
  }
  cursor.at = close < cursor.Size() ? close + 1 : close;
}

// A strict field after its closing mark: blanks, then the field's end.
void FinishStrict(Cursor& cursor, SourceField& field) {
  while (cursor.Peek(cursor.at) == U' ') ++cursor.at;
  if (cursor.EndsField(cursor.at)) return;
  ReportAt(cursor.diagnostics, cursor.source, cursor.at, Level::Error,
           "text after the closing quotation mark; a quotation mark inside "
           "a quoted field is written twice (\"\")");
  TakeUnquoted(cursor, field);
}

SourceField TakeField(Cursor& cursor) {
  SourceField field;
  field.start = cursor.at;
  // Looks ahead without moving the cursor: if no quotation mark follows the blanks, they stay part
  // of the unquoted value.
  std::size_t open = cursor.at;
  if (cursor.syntax.blanksBeforeQuote) {
    while (cursor.Peek(open) == U' ') ++open;
  }
  if (cursor.Peek(open) != kQuote || open >= cursor.Size()) {
    TakeUnquoted(cursor, field);
  } else {
    std::size_t close = ClosingQuote(cursor, open);
    if (cursor.syntax.quotes == QuoteRule::Strict) {
      if (close == cursor.Size()) {
        ReportAt(cursor.diagnostics, cursor.source, open, Level::Error,
                 "this quotation mark is never closed");
      }
      TakeQuotedValue(cursor, open, close, field);
      FinishStrict(cursor, field);
    } else if (close < cursor.Size() && cursor.EndsField(close + 1)) {
      TakeQuotedValue(cursor, open, close, field);
    } else {
      TakeUnquoted(cursor, field);
    }
  }
  field.end = cursor.at;
  return field;
}

}  // namespace

std::vector<SourceRecord> ReadRecords(const SourceText& source,
                                      std::size_t from,
                                      const DelimitedSyntax& syntax,
                                      Diagnostics& diagnostics) {
  std::vector<SourceRecord> records;
  Cursor cursor{.source = source,
                .syntax = syntax,
                .diagnostics = diagnostics,
                .at = from};
  // A line end at the very end starts no further record: "a\n" is one record, "a\n\n" two.
  while (cursor.at < cursor.Size()) {
    SourceRecord record;
    for (;;) {
      record.fields.push_back(TakeField(cursor));
      if (cursor.Peek(cursor.at) != syntax.separator ||
          cursor.at >= cursor.Size())
        break;
      ++cursor.at;
    }
    // CR, LF and CR LF each count as one line end, so CR must be tried first.
    if (cursor.Peek(cursor.at) == U'\r') ++cursor.at;
    if (cursor.Peek(cursor.at) == U'\n' && cursor.at < cursor.Size())
      ++cursor.at;
    records.push_back(std::move(record));
  }
  return records;
}

bool IsEmptyRecord(const SourceRecord& record) {
  for (const SourceField& field : record.fields) {
    if (!field.value.empty()) return false;
  }
  return true;
}

}  // namespace topic_tool
