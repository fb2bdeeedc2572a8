// Cutting tab- and comma-separated text into records and fields, with the
// quoting that spreadsheets write: a field in quotation marks may hold the
// separator, line breaks and doubled quotation marks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "topic_tool/diagnostics.h"
#include "topic_tool/source_text.h"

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
};

struct DelimitedSyntax {
  char32_t separator = U'\t';
  QuoteRule quotes = QuoteRule::Lenient;
  // Blanks before an opening quotation mark are skipped (CSV written by
  // hand: `a, "b, c"`).
  bool blanksBeforeQuote = false;
};

struct SourceField {
  std::size_t start = 0;  // offset of the field's first character
  std::size_t end = 0;    // offset just after it (after a closing quote)
  std::u32string value;   // quotes removed and doubled quotes made single
  bool quoted = false;
};

struct SourceRecord {
  std::vector<SourceField> fields;  // at least one
};

// The records of source.text from `from` on. A line end ends a record
// unless it stands inside a quoted field; an empty line is a record of one
// empty field. Strict-rule errors go to `diagnostics`; the reading goes on
// as best it can, so that every one is reported.
std::vector<SourceRecord> ReadRecords(const SourceText& source,
                                      std::size_t from,
                                      const DelimitedSyntax& syntax,
                                      Diagnostics& diagnostics);

// True when every field of `record` is empty.
bool IsEmptyRecord(const SourceRecord& record);

}  // namespace topic_tool
