// The history's rows: their form, and the review's row for each term, whose
// drill is the same with a history as without one.
#include "review/answer_history.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/answer_log.h"
#include "review/question_screen.h"
#include "review/random_draw.h"
#include "testing/review_fixture.h"
#include "topics/term_table.h"

namespace review {
namespace {

TEST(AnswerHistory, RowForms) {
  const struct {
    console::WallTime when;
    const char* term;
    int tries;
    std::int64_t nanos;
    const char* want;
  } kCases[] = {
      {{.epochSeconds = 1'798'104'615, .utcOffsetSeconds = 0},
       "owl",
       1,
       2'449'999'999,
       "2026-12-24T09:30:15+00:00\t/f\tA.DAT\towl\t1\t2.4\n"},
      // The local date and time, across midnight and the year, with the
      // offset's sign and minutes.
      {{.epochSeconds = 1'798'761'600, .utcOffsetSeconds = -12'600},
       "owl",
       3,
       50'000'000,
       "2026-12-31T20:30:00-03:30\t/f\tA.DAT\towl\t3\t0.1\n"},
      {{.epochSeconds = 1'798'761'600 - 60, .utcOffsetSeconds = 20'700},
       "owl",
       2,
       61'000'000'000,
       "2027-01-01T05:44:00+05:45\t/f\tA.DAT\towl\t2\t61.0\n"},
      {{.epochSeconds = 0, .utcOffsetSeconds = 0},
       "tab\there\\and\r\nlines",
       1,
       0,
       "1970-01-01T00:00:00+00:00\t/"
       "f\tA.DAT\ttab\\there\\\\and\\r\\nlines\t1\t0.0\n"},
  };
  for (const auto& c : kCases) {
    // The definition comes last, escaped as the other texts are.
    std::string want = c.want;
    want.insert(want.size() - 1, "\thunts\\tat night");
    EXPECT_EQ(HistoryRow(c.when, "/f", "A.DAT", c.term, c.tries, c.nanos,
                         "hunts\tat night"),
              want);
  }
}

class RecordingLog : public console::AnswerLog {
 public:
  const std::string& Folder() const override { return folder; }
  void Append(std::string_view row) override { rows.emplace_back(row); }
  std::string folder = "/topics";
  std::vector<std::string> rows;
};

class AnswerRows : public testing_fakes::ReviewTest {
 protected:
  // Asks term 1 with the keys given, from a fresh random state; returns the
  // stream the console was handed.
  std::string Ask(const std::string& keys) {
    randomState = kRandomStart;
    fake.backend.stream.clear();
    fake.Type(keys);
    ReviewTally tally;
    AskTerm(4, false, 1, tally);
    return fake.backend.stream;
  }
};

TEST_F(AnswerRows, OneRowATermWithItsTriesAndTheSameDraws) {
  SetTerms({{"caf\x82", "coffee"},
            {"th\x82", "tea"},
            {"eau", "water"},
            {"lait", "milk"}});
  // A code page 437 topic: its terms go into the history as UTF-8.
  topics::termTable.encoding = text::TextEncoding::CodePage437;
  const std::string keys = "A B C D A B C D A B C D A B C D ";
  std::string without = Ask(keys);
  fake.backend.keys.clear();

  RecordingLog log;
  console::InstallAnswerLog(&log);
  fake.clock.now = {.epochSeconds = 1'798'104'615, .utcOffsetSeconds = 3600};
  SetHistoryTopic("CAFE.DAT", text::TextEncoding::CodePage437);
  std::string with = Ask(keys);
  console::InstallAnswerLog(nullptr);

  EXPECT_EQ(with, without);
  int wrong = 0;
  for (std::size_t at = 0;
       (at = with.find("is incorrect.", at)) != std::string::npos; ++at)
    ++wrong;
  EXPECT_GE(wrong, 1);  // the first right slot is B
  ASSERT_EQ(log.rows.size(), 1u);
  EXPECT_EQ(log.rows[0],
            "2026-12-24T10:30:15+01:00\t/topics\tCAFE.DAT\tcafé\t" +
                std::to_string(wrong + 1) + "\t0.0\tcoffee\n");
}

TEST_F(AnswerRows, TheRowIsWrittenAtTheVerdictNotAtTheKeyAfterIt) {
  SetTerms({{"one", "1"}, {"two", "2"}, {"three", "3"}, {"four", "4"}});
  const std::string keys = "A B C D A B C D A B C D A B C D ";
  std::string stream = Ask(keys);
  fake.backend.keys.clear();
  std::size_t wrong = 0;
  for (std::size_t at = 0;
       (at = stream.find("is incorrect.", at)) != std::string::npos; ++at)
    ++wrong;
  RecordingLog log;
  console::InstallAnswerLog(&log);
  SetHistoryTopic("N.DAT", text::TextEncoding::CodePage437);
  // The same draws up to the right answer's letter, where the input ends,
  // as when the window is closed on the verdict.
  EXPECT_THROW(Ask(keys.substr(0, 2 * wrong + 1)), console::ProgramEnd);
  console::InstallAnswerLog(nullptr);
  ASSERT_EQ(log.rows.size(), 1u);
  EXPECT_NE(log.rows[0].find("\tN.DAT\tone\t"), std::string::npos)
      << log.rows[0];
}

}  // namespace
}  // namespace review
