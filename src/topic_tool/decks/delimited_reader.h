// Cutting tab- and comma-separated text into records and fields, with the
// quoting that spreadsheets write: a field in quotation marks may hold the
// separator, line breaks and doubled quotation marks.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

enum class QuoteRule {
  // CSV: a field that starts with a quotation mark must be a whole quoted
  // field; anything else is an error.
  Strict,
  // Tab-separated text, where nothing says quotes are special: a field is
  // quoted only when it starts with a quotation mark and its closing mark
  // stands right before a separator or a line end; otherwise it is taken as
  // it stands.
  Lenient,
  // Separators the user named: a quotation mark is a character like any
  // other.
  None,
};

struct DelimitedSyntax {
  char32_t separator = U'\t';
  QuoteRule quotes = QuoteRule::Lenient;
  // Blanks before an opening quotation mark are skipped (CSV written by
  // hand: `a, "b, c"`).
  bool blanksBeforeQuote = false;
  // Texts the user named for what separates fields and records; empty: the
  // separator above, and line ends.
  std::string separatorText{};
  std::string recordSeparator{};
};

// Texts made while reading a deck (a field whose doubled quotation marks
// are made single, a card text whose line breaks become blanks), for the
// views into them. Each stays where it is while more are added.
using TextStore = std::deque<std::string>;

struct SourceField {
  std::size_t start = 0;  // byte offset of the field's first character
  std::size_t end = 0;    // offset just after it (after a closing quote)
  // Quotes removed and doubled quotes made single: a view into the source
  // text, or into the store where the value differs from the bytes.
  std::string_view value;
  bool quoted = false;
};

// A record's fields, at least one. Their values point into the source text
// and the store, not into the record, so they may be copied out of it.
struct SourceRecord {
  std::vector<SourceField> fields;
};

// Where the reading of records stands. It reads one record at a time, so
// that a deck's fields are never held all at once beside its cards.
struct RecordCursor {
  const SourceText& source;
  TextStore& store;
  Diagnostics& diagnostics;
  DelimitedSyntax syntax;
  std::string separator{};  // the separator, in UTF-8
  bool oneByte = false;     // the separator is ASCII, records end at lines
  std::size_t at = 0;

  std::size_t Size() const { return source.text.size(); }
  char Peek(std::size_t i) const { return i < Size() ? source.text[i] : '\0'; }
  bool SeparatorAt(std::size_t i) const;
  bool RecordSeparatorAt(std::size_t i) const;
  bool EndsField(std::size_t i) const;
};

// The records of source.text from `from` on. A line end ends a record
// unless it stands inside a quoted field; an empty line is a record of one
// empty field. Strict-rule errors go to `diagnostics`; the reading goes on
// as best it can, so that every one is reported. The fields' values point
// into `source` and `store`, which must outlive them.
RecordCursor StartRecords(const SourceText& source, std::size_t from,
                          const DelimitedSyntax& syntax, TextStore& store,
                          Diagnostics& diagnostics);
// The next record into `record`; false, with `record` untouched, after the
// last.
bool NextRecord(RecordCursor& cursor, SourceRecord& record);

// True when every field of `record` is empty.
bool IsEmptyRecord(const SourceRecord& record);

}  // namespace topic_tool
