// A file read with its texts as views gives exactly what a read of copies
// gives, whatever stands in it; the views of a read stay good in its
// copies.
#include "topic_tool/files/topic_files.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

TEST(ReadDataFile, ViewsGiveWhatCopiesGive) {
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
    SCOPED_TRACE(c.what);
    DataFileText copies = ReadDataFile(c.bytes, "T.DAT", {});
    DataFileText views = ReadDataFile(c.bytes, "T.DAT", {.views = true});
    EXPECT_EQ(Described(views), Described(copies));
  }
}

TEST(ReadDataFile, ViewsStayGoodInCopies) {
  DataFileText read;
  {
    DataFileText first =
        ReadDataFile(Records(40, 40), "T.DAT", {.views = true});
    read = first;
  }
  ASSERT_EQ(read.firsts.size(), 40u);
  EXPECT_EQ(read.firsts[39].Text(), "term 40");
  EXPECT_EQ(read.seconds[0].Text(), "the definition of 1, quoted");
  EXPECT_NE(read.seconds[0].view.data(), nullptr);
}

}  // namespace
}  // namespace topic_tool
