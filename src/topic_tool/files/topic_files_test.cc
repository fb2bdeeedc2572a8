// A file read with its texts as views of its bytes gives exactly the texts
// and places the field reader's copies give, whatever stands in it; the
// views of a read stay good in its copies.
#include "topic_tool/files/topic_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "topics/data_file.h"

namespace topic_tool {
namespace {

// Every record on a line of its own, as the tool writes them.
std::string Records(int count, int written, const std::string& term = "term") {
  // The count line and the records are set apart, so a case can make them disagree: Records(2, 1)
  // gives the count 2 followed by one record, "term 1" and its quoted definition. The comma inside
  // the definition keeps its quotation marks needed.
  std::string bytes = std::to_string(count) + "\r\n";
  for (int i = 1; i <= written; ++i) {
    bytes += term + " " + std::to_string(i) + "\r\n\"the definition of " +
             std::to_string(i) + ", quoted\"\r\n";
  }
  return bytes;
}

std::string PlaceText(std::size_t start, std::size_t end,
                      std::string_view text) {
  // Both sides of the comparison write their texts through here, so only a real difference can
  // show. A text "term 1" at bytes 4 to 10 becomes "4-10 [term 1]"; the brackets make blanks at
  // either end visible.
  return std::to_string(start) + "-" + std::to_string(end) + " [" +
         std::string(text) + "]\n";
}

// What a read gives, as text, so that two reads compare in one assertion.
std::string Described(const DataFileText& read) {
  std::string out = "count=" + std::to_string(read.count) + " at " +
                    std::to_string(read.countStart) + "\n";
  for (std::size_t i = 0; i < read.firsts.size(); ++i) {
    out += PlaceText(read.firsts[i].start, read.firsts[i].end,
                     read.firsts[i].Text());
    // A first may stand without its second. ReaderCopies writes a term before it tries the
    // definition, so the unpaired one has to be written here too for the two texts to match.
    if (i < read.seconds.size()) {
      out += PlaceText(read.seconds[i].start, read.seconds[i].end,
                       read.seconds[i].Text());
    }
  }
  if (read.failure) out += FailureLine(read.failure, Level::Error) + "\n";
  return out;
}

// The same, from the field reader's own copies of the texts, read one by
// one as the program reads them.
std::string ReaderCopies(const std::string& bytes) {
  auto file = std::make_unique<topics::DataFile>();
  // The name is the one the tests hand to ReadDataFile, as a failure line can carry it.
  topics::ReadFromBytes(*file, bytes, "T.DAT");
  std::int16_t count = 0;
  topics::FileFailure failure =
      topics::ReadInteger(*file, topics::kCountOfTerms, count);
  // Written before any failure is looked at, as Described does. FieldStart speaks of the field
  // just read, so it is asked before another read moves it.
  std::string out = "count=" + std::to_string(count) + " at " +
                    std::to_string(topics::FieldStart(*file)) + "\n";
  if (!failure) failure = topics::CountFailure(*file, count);
  // The break below leaves only the loop over the two roles; the test of `failure` here ends the
  // records.
  for (int i = 1; !failure && i <= count; ++i) {
    for (topics::FieldRole role :
         {topics::FieldRole::Term, topics::FieldRole::Definition}) {
      std::string text;
      failure = topics::ReadText(*file, {role, i}, text);
      if (failure) break;
      out += PlaceText(static_cast<std::size_t>(topics::FieldStart(*file)),
                       static_cast<std::size_t>(topics::ReaderOffset(*file)),
                       text);
    }
  }
  topics::CloseDataFile(*file);
  if (failure) out += FailureLine(failure, Level::Error) + "\n";
  return out;
}

TEST(ReadDataFile, ViewsGiveWhatTheReadersCopiesGive) {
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
             // Each record covers six lines but holds two fields, so a reading that took line ends
             // for field ends would go wrong at the first record.
             std::string body;
             for (int i = 0; i < 30; ++i)
               body += "\"a\r\nterm\r\n" + std::to_string(i) +
                       "\"\r\n\"its\r\n\r\ndefinition\"\r\n";
             return body;
           }()},
      {"UTF-8 with texts that begin as the mark does",
       mark + "40\r\n" +
           [&] {
             // The mark stands once at the start of the file and again before every term and
             // meaning, where it is part of the bytes of a field.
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
                                              // The length 5 is given because the literal holds a
                                              // NUL: without it the string would end after "a" and
                                              // the case would lose its NULs.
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
         // Takes out every CR, the one after the count included, while the count itself stays 40.
         std::erase(bytes, '\r');
         return bytes;
       }()},
      {"blank lines after the last record, and no last line end",
       Records(40, 40) + "\r\n\r\n   \r\nterm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // EXPECT rather than ASSERT, so that one differing case does not keep the later ones from
    // running.
    EXPECT_EQ(Described(ReadDataFile(c.bytes, "T.DAT", {})),
              ReaderCopies(c.bytes));
  }
}

TEST(ReadDataFile, ViewsStayGoodInCopies) {
  DataFileText read;
  {
    // Both the string from Records and `first` are gone before the checks, so the views in `read`
    // can only hold if the copy keeps their bytes alive.
    DataFileText first = ReadDataFile(Records(40, 40), "T.DAT", {});
    read = first;
  }
  // Stops the test on a wrong size, since the index 39 below would then reach past the end.
  // Records count from 1, so index 39 is "term 40".
  ASSERT_EQ(read.firsts.size(), 40u);
  EXPECT_EQ(read.firsts[39].Text(), "term 40");
  EXPECT_EQ(read.seconds[0].Text(), "the definition of 1, quoted");
  EXPECT_NE(read.seconds[0].Text().data(), nullptr);
}

}  // namespace
}  // namespace topic_tool
