// A file read in stretches at once gives exactly what one read from the
// start gives, whatever stands where a stretch begins; the views of a read
// stay good in its copies; line starts counted in parts are those of one
// count.
#include "topic_tool/files/topic_files.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text_position.h"

namespace topic_tool {
namespace {

// Every record on a line of its own, as the tool writes them.
std::string Records(int count, int written, const std::string& term = "term") {
  std::string bytes = std::to_string(count) + "\r\n";
  for (int i = 1; i <= written; ++i) {
    bytes += term + " " + std::to_string(i) + "\r\n\"the definition of " +
             std::to_string(i) + ", quoted\"\r\n";
  }
  return bytes;
}

// What a read gives, as text, so that two reads compare in one assertion.
std::string Described(const DataFileText& read) {
  std::string out = "utf8=" + std::to_string(read.utf8) +
                    " count=" + std::to_string(read.count) + " at " +
                    std::to_string(read.countStart) + " [" + read.countBytes +
                    "] end=" + std::to_string(read.end) +
                    " met=" + std::to_string(read.endMet) +
                    " last=" + std::to_string(read.lastFieldStart) + "\n";
  for (const auto* texts : {&read.firsts, &read.seconds}) {
    for (const PlacedText& text : *texts) {
      out += std::to_string(text.start) + "-" + std::to_string(text.end) +
             " [" + std::string(text.Text()) + "]\n";
    }
  }
  if (read.failure) {
    out += FailureLine(read.failure, Level::Error) + " field " +
           std::to_string(static_cast<int>(read.failedField.role)) + "/" +
           std::to_string(read.failedField.record) + " at " +
           std::to_string(read.failedFieldStart) + "\n";
  }
  return out;
}

TEST(StretchedRead, GivesWhatOneReadGives) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"records a line each", Records(40, 40)},
      {"a count smaller than the records", Records(25, 40)},
      {"a count larger than the records", Records(50, 40)},
      {"quoted texts that run over line ends",
       "30\r\n" +
           [] {
             std::string body;
             for (int i = 0; i < 30; ++i)
               body += "\"a\r\nterm\r\n" + std::to_string(i) +
                       "\"\r\n\"its\r\n\r\ndefinition\"\r\n";
             return body;
           }()},
      {"UTF-8 with texts that begin as the mark does",
       mark + "40\r\n" +
           [&] {
             std::string body;
             for (int i = 0; i < 40; ++i)
               body += mark + "word " + std::to_string(i) + "\r\n" + mark +
                       "meaning\r\n";
             return body;
           }()},
      {"an end mark among the records",
       Records(40, 20) + "\x1A" + Records(9, 9).substr(3)},
      {"NULs, tabs, blanks and commas", "20\r\n" +
                                            [] {
                                              std::string body;
                                              for (int i = 0; i < 20; ++i)
                                                body +=
                                                    std::string(" \ta\0b", 5) +
                                                    std::to_string(i) +
                                                    "  ,\t\"x\"  , \r\n";
                                              return body;
                                            }()},
      {"lines ended with LF alone",
       [] {
         std::string bytes = Records(40, 40);
         std::erase(bytes, '\r');
         return bytes;
       }()},
      {"blank lines after the last record, and no last line end",
       Records(40, 40) + "\r\n\r\n   \r\nterm"},
  };
  for (const Case& c : cases) {
    for (bool views : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (views ? " as views" : ""));
      DataFileText once = ReadDataFile(
          c.bytes, "T.DAT", {.stretchBytes = SIZE_MAX, .views = views});
      // A byte a stretch at the least: the file is cut into eight.
      DataFileText cut =
          ReadDataFile(c.bytes, "T.DAT", {.stretchBytes = 1, .views = views});
      EXPECT_EQ(Described(cut), Described(once));
    }
  }
}

TEST(StretchedRead, ViewsStayGoodInCopies) {
  DataFileText read;
  {
    DataFileText first = ReadDataFile(Records(40, 40), "T.DAT",
                                      {.stretchBytes = 1, .views = true});
    read = first;
  }
  ASSERT_EQ(read.firsts.size(), 40u);
  EXPECT_EQ(read.firsts[39].Text(), "term 40");
  EXPECT_EQ(read.seconds[0].Text(), "the definition of 1, quoted");
  EXPECT_NE(read.seconds[0].view.data(), nullptr);
}

TEST(LineCuts, StartsCountedInPartsAreThoseOfOneCount) {
  // Every kind of line end, at every place a cut could fall.
  const std::string bytes = "a\r\nb\rc\nd\r\r\ne\n\rf\r\n\r\ng\r";
  for (unsigned parts = 1; parts <= 8; ++parts) {
    SCOPED_TRACE(parts);
    std::vector<std::size_t> cuts = LineCuts(bytes, parts);
    std::vector<std::size_t> starts{0};
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      for (std::size_t start : LineStartsBetween(bytes, cuts[k], cuts[k + 1]))
        starts.push_back(start);
    }
    EXPECT_EQ(starts, text::LineStarts(bytes));
  }
}

}  // namespace
}  // namespace topic_tool
