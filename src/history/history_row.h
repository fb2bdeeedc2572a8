// One row of the history as the program writes it: seven tab-separated
// fields (time, folder, topic, term, tries, seconds, definition), the texts
// escaped, read without copying and checked as strictly as they are
// written. Rows of the first six fields alone, written before the
// definition told a term's two cards apart, read as well.
#pragma once

#include <cstdint>
#include <string_view>

namespace history {

struct HistoryRow {
  std::string_view folder{};  // the texts as escaped in the file
  std::string_view topic{};
  std::string_view term{};
  std::string_view seconds{};  // a number of 0 or more (SecondsOf)
  std::string_view definition{};
  bool hasDefinition = false;  // a row of seven fields
  std::int64_t utc = 0;        // seconds since 1970
  std::int32_t day = 0;        // the local day of the answer
  int tries = 0;
};

// The day of the last date read, which the next row most likely shares.
struct DateMemo {
  char date[10] = {};
  std::int32_t day = 0;
  bool set = false;
};

// A line of the file and the tabs in it, found in one scan.
struct HistoryLine {
  std::string_view text{};  // without its line end
  bool ended = false;       // by a line end, not by the end of the file
  int tabs = 0;             // how many, counted up to 7
  const char* tab[7] = {};  // where the first ones are
};

// The line that starts at `from` in `bytes`.
HistoryLine FindHistoryLine(std::string_view bytes, std::size_t from);

// Reads `line` into `row`; returns why it cannot be read, or null when it
// can.
const char* ReadHistoryRow(const HistoryLine& line, DateMemo& memo,
                           HistoryRow& row);

// The seconds of a row that read.
float SecondsOf(std::string_view seconds);

// Days since 1970-01-01 of a date of the Gregorian calendar.
std::int32_t DaysFromCivil(int year, int month, int day);

}  // namespace history
