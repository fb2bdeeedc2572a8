// The record reader: one pass over the bytes, one field at a time. Every
// byte with a role here is ASCII except perhaps the separator, and UTF-8
// never uses an ASCII byte inside a character, so fields are found on the
// bytes; a run of ordinary bytes is passed over with text::FindAnyOf.
#include "topic_tool/decks/delimited_reader.h"

#include "text/byte_scan.h"
#include "text/unicode_text.h"

namespace topic_tool {
namespace {

constexpr char kQuote = '"';

using Cursor = RecordCursor;

// The first byte from `i` on that ends a field.
std::size_t FieldEnd(const Cursor& cursor, std::size_t i) {
  if (!cursor.oneByte) {
    while (!cursor.EndsField(i)) ++i;
    return i;
  }
  const char* text = cursor.source.text.data();
  return static_cast<std::size_t>(
      text::FindAnyOf(text + i, text + cursor.Size(), cursor.separator[0], '\r',
                      '\n') -
      text);
}

// Appends `more` to the field's value, in the store once it is not one
// stretch of the source.
void AddToValue(Cursor& cursor, SourceField& field, std::string_view more) {
  if (field.value.empty()) {
    field.value = more;
    return;
  }
  cursor.store.push_back(std::string(field.value).append(more));
  field.value = cursor.store.back();
}

// The offset of the quotation mark that closes the one at `open`, skipping
// doubled marks; Size() when there is none.
std::size_t ClosingQuote(const Cursor& cursor, std::size_t open) {
  std::string_view text = cursor.source.text;
  std::size_t i = open + 1;
  for (;;) {
    i = text.find(kQuote, i);
    if (i == std::string_view::npos) return cursor.Size();
    if (cursor.Peek(i + 1) != kQuote || i + 1 >= cursor.Size()) return i;
    i += 2;
  }
}

void TakeUnquoted(Cursor& cursor, SourceField& field) {
  std::size_t end = FieldEnd(cursor, cursor.at);
  AddToValue(
      cursor, field,
      std::string_view(cursor.source.text).substr(cursor.at, end - cursor.at));
  cursor.at = end;
}

void TakeQuotedValue(Cursor& cursor, std::size_t open, std::size_t close,
                     SourceField& field) {
  field.quoted = true;
  std::string_view inside =
      cursor.source.text.substr(open + 1, close - open - 1);
  if (inside.find(kQuote) == std::string_view::npos) {
    field.value = inside;
  } else {
    std::string& value = cursor.store.emplace_back();
    for (std::size_t i = 0; i < inside.size(); ++i) {
      value.push_back(inside[i]);
      if (inside[i] == kQuote) ++i;  // the second of a pair
    }
    field.value = value;
  }
  cursor.at = close < cursor.Size() ? close + 1 : close;
}

// A strict field after its closing mark: blanks, then the field's end.
void FinishStrict(Cursor& cursor, SourceField& field) {
  while (cursor.Peek(cursor.at) == ' ' && cursor.at < cursor.Size())
    ++cursor.at;
  if (cursor.EndsField(cursor.at)) return;
  ReportAt(cursor.diagnostics, cursor.source, cursor.at, Level::Error,
           "text after the closing quotation mark; a quotation mark inside "
           "a quoted field is written twice (\"\")");
  TakeUnquoted(cursor, field);
}

SourceField TakeField(Cursor& cursor, const DelimitedSyntax& syntax) {
  SourceField field;
  field.start = cursor.at;
  std::size_t open = cursor.at;
  if (syntax.blanksBeforeQuote) {
    while (cursor.Peek(open) == ' ' && open < cursor.Size()) ++open;
  }
  if (syntax.quotes == QuoteRule::None || cursor.Peek(open) != kQuote ||
      open >= cursor.Size()) {
    TakeUnquoted(cursor, field);
  } else {
    std::size_t close = ClosingQuote(cursor, open);
    if (syntax.quotes == QuoteRule::Strict) {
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

bool RecordCursor::SeparatorAt(std::size_t i) const {
  if (i >= Size()) return false;
  if (oneByte) return source.text[i] == separator[0];
  return source.text.compare(i, separator.size(), separator) == 0;
}

bool RecordCursor::RecordSeparatorAt(std::size_t i) const {
  const std::string& ends = syntax.recordSeparator;
  return i < Size() && source.text.compare(i, ends.size(), ends) == 0;
}

bool RecordCursor::EndsField(std::size_t i) const {
  if (!syntax.recordSeparator.empty())
    return i >= Size() || RecordSeparatorAt(i) || SeparatorAt(i);
  return i >= Size() || source.text[i] == '\r' || source.text[i] == '\n' ||
         SeparatorAt(i);
}

RecordCursor StartRecords(const SourceText& source, std::size_t from,
                          const DelimitedSyntax& syntax, TextStore& store,
                          Diagnostics& diagnostics) {
  RecordCursor cursor{.source = source,
                      .store = store,
                      .diagnostics = diagnostics,
                      .syntax = syntax};
  if (syntax.separatorText.empty()) {
    text::AppendUtf8(cursor.separator, syntax.separator);
  } else {
    cursor.separator = syntax.separatorText;
  }
  cursor.oneByte =
      cursor.separator.size() == 1 && syntax.recordSeparator.empty();
  cursor.at = from;
  return cursor;
}

bool NextRecord(RecordCursor& cursor, SourceRecord& record) {
  if (cursor.at >= cursor.Size()) return false;
  const std::string& ends = cursor.syntax.recordSeparator;
  record.fields.clear();
  for (;;) {
    record.fields.push_back(TakeField(cursor, cursor.syntax));
    if (!ends.empty() && cursor.RecordSeparatorAt(cursor.at)) break;
    if (!cursor.SeparatorAt(cursor.at)) break;
    cursor.at += cursor.separator.size();
  }
  if (!ends.empty()) {
    if (cursor.RecordSeparatorAt(cursor.at)) cursor.at += ends.size();
    return true;
  }
  if (cursor.Peek(cursor.at) == '\r' && cursor.at < cursor.Size()) ++cursor.at;
  if (cursor.Peek(cursor.at) == '\n' && cursor.at < cursor.Size()) ++cursor.at;
  return true;
}

bool IsEmptyRecord(const SourceRecord& record) {
  for (const SourceField& field : record.fields) {
    if (!field.value.empty()) return false;
  }
  return true;
}

}  // namespace topic_tool
