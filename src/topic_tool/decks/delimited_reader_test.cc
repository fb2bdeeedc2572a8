// A source read in stretches at once gives the records, the values and the
// errors, in their order, of one reading from the start, whatever stands
// where a stretch begins.
#include "topic_tool/decks/delimited_reader.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace topic_tool {
namespace {

// Checks that cutting a source into stretches changes nothing a caller can see. Each case's text
// is read twice, and both the records and the diagnostics of a reading are flattened into one
// string, so a single comparison covers offsets, quoting, values and the order of the errors. The
// string owns its characters, so it outlives the field tables and the store the records point
// into.
std::string Described(const std::vector<SourceRecord>& records,
                      const Diagnostics& diagnostics) {
  std::string out;
  for (const SourceRecord& record : records) {
    for (const SourceField& field : record.fields) {
      out += std::to_string(field.start) + "-" + std::to_string(field.end) +
             (field.quoted ? "q[" : "[") + std::string(field.value) + "] ";
    }
    out += "\n";
  }
  for (const Message& message : diagnostics.messages)
    out += MessageLine(message) + "\n";
  return out;
}

// The leading number makes each row different: Rows(2, ",c\n") gives "0,c\n1,c\n", so a row lost
// or read twice shows in the result.
std::string Rows(int count, const std::string& row) {
  std::string rows;
  for (int i = 0; i < count; ++i) rows += std::to_string(i) + row;
  return rows;
}

TEST(ReadRecords, InStretchesAsInOneReading) {
  DelimitedSyntax tsv;
  DelimitedSyntax csv{.separator = U',', .quotes = QuoteRule::Strict};
  struct Case {
    const char* what;
    DelimitedSyntax syntax;
    std::string text;
    std::size_t from = 0;
  } cases[] = {
      {"tab-separated rows", tsv, Rows(40, "\tone\r\n")},
      {"quoted cells with separators and doubled marks", csv,
       Rows(40, ",\"a, \"\"b\"\"\"\n")},
      {"quoted cells over line ends", csv, Rows(40, ",\"a\r\nb\nc\"\r\n")},
      {"errors of the quoting, in order", csv,
       Rows(20, ",\"a\" b\n") + Rows(20, ",c\n") + "x,\"open\n"},
      {"lenient quotes, empty lines, CR alone, no last line end", tsv,
       Rows(20, "\t\"a\"\n\n") + Rows(20, "\t\"b\r") + "end"},
      {"a start past a first line", tsv, "skip me\n" + Rows(40, "\tz\n"), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceText source{.name = "deck", .text = c.text};
    std::string want, got;
    // SIZE_MAX comes first and gives the reading in one as the wanted result; a stretch of 1 byte
    // makes these short texts long enough to be cut.
    for (std::size_t stretchBytes : {SIZE_MAX, std::size_t{1}}) {
      DelimitedSyntax syntax = c.syntax;
      syntax.stretchBytes = stretchBytes;
      TextStore store;
      FieldTables fields;
      Diagnostics diagnostics;
      std::vector<SourceRecord> records =
          ReadRecords(source, c.from, syntax, store, fields, diagnostics);
      (stretchBytes == SIZE_MAX ? want : got) = Described(records, diagnostics);
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace topic_tool
