// One row of the history as the program writes it: six tab-separated
// fields (time, folder, topic, term, tries, seconds), the texts escaped,
// read without copying and checked as strictly as they are written.
#pragma once

#include <cstdint>
#include <string_view>

namespace topic_tool {

struct HistoryRow {
  std::string_view folder{};  // the texts as escaped in the file
  std::string_view topic{};
  std::string_view term{};
  std::string_view seconds{};  // a number of 0 or more (SecondsOf)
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

// Reads `line` (without its line end) into `row`; returns why it cannot be
// read, or null when it can. `after` is how many bytes after the line are
// there to read (a look may run into them, never past them).
const char* ReadHistoryRow(std::string_view line, std::size_t after,
                           DateMemo& memo, HistoryRow& row);

// The seconds of a row that read.
float SecondsOf(std::string_view seconds);

// Days since 1970-01-01 of a date of the Gregorian calendar.
std::int32_t DaysFromCivil(int year, int month, int day);

}  // namespace topic_tool
