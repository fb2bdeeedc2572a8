/*
 * These tests drive the row reader and the text index with rows built in memory, with no history
 * file or console. Figures are judged against what std::from_chars alone makes of them, so the
 * reader's shortcuts may not accept or refuse anything it would not. Dates go through one DateMemo
 * carried from row to row, as in a sweep of a whole file. Lines are found one after another from a
 * single buffer, and the last test fills a ViewIndex far enough to make it grow.
 */
#include "history/history_row.h"

#include <charconv>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_log.h"
#include "history/view_index.h"

namespace history {
namespace {

const char* Read(const std::string& bytes, DateMemo& memo, HistoryRow& row) {
  return ReadHistoryRow(FindHistoryLine(bytes, 0), memo, row);
}

// Five tabs make six fields, the form without a definition, which still reads. Folder, topic and
// term are fixed and valid, so the verdict depends on the three arguments alone.
std::string Row(const std::string& time, const std::string& tries,
                const std::string& seconds) {
  return time + "\t/f\tT.DAT\towl\t" + tries + "\t" + seconds + "\n";
}

TEST(HistoryRow, FiguresReadAsFromCharsReadsThem) {
  // The digit-by-digit forms against the general reading of each figure.
  const std::vector<std::string> kTries = {
      "1",   "01",        "7",          "0",           "",  "-1", "+1",
      "1.0", "999999999", "1000000000", "99999999999", "2x"};
  // Thirty nines are the longest text the digit path takes; thirty-one go to std::from_chars and
  // still fit a float, while forty are out of its range. "inf" counts as a number of 0 or more,
  // but "nan" fails the comparison with 0.
  const std::vector<std::string> kSeconds = {"0",
                                             "1.5",
                                             "12",
                                             "007.25",
                                             "1.",
                                             ".5",
                                             "1e2",
                                             "-0",
                                             "-1",
                                             "inf",
                                             "nan",
                                             "0x1",
                                             "",
                                             "1.2.3",
                                             std::string(30, '9'),
                                             std::string(31, '9'),
                                             std::string(40, '9'),
                                             "3.4e39",
                                             "1 "};
  for (const std::string& tries : kTries) {
    for (const std::string& seconds : kSeconds) {
      int t = 0;
      // A parse must also use up the whole text: "1.0" and "2x" give a number but stop early.
      // "1000000000" has ten digits, one more than the digit path takes, and still fits an int;
      // "99999999999" does not.
      auto [tEnd, tError] =
          std::from_chars(tries.data(), tries.data() + tries.size(), t);
      bool triesRead = tError == std::errc() &&
                       tEnd == tries.data() + tries.size() && t >= 1;
      float s = 0;
      auto [sEnd, sError] =
          std::from_chars(seconds.data(), seconds.data() + seconds.size(), s);
      bool secondsRead = sError == std::errc() &&
                         sEnd == seconds.data() + seconds.size() && s >= 0;
      // The tries are judged first, as in ReadHistoryRow, so a row with both figures bad names the
      // tries.
      const char* want =
          !triesRead     ? "its tries are not a whole number from 1 on"
          : !secondsRead ? "its seconds are not a number of 0 or more"
                         : nullptr;
      DateMemo memo;
      HistoryRow row;
      const char* got =
          Read(Row("2026-01-01T10:00:00+00:00", tries, seconds), memo, row);
      // Null means that the row read. It becomes an empty string here, which no reason equals,
      // since a std::string cannot be made from null.
      EXPECT_EQ(std::string(got == nullptr ? "" : got),
                std::string(want == nullptr ? "" : want))
          << "tries " << tries << ", seconds " << seconds;
      if (got == nullptr) {
        EXPECT_EQ(row.tries, t);
        EXPECT_EQ(SecondsOf(row.seconds), s);
      }
    }
  }
}

TEST(HistoryRow, ADateSharedWithTheRowBeforeIsStillChecked) {
  const struct {
    const char* time;
    bool read;
    std::int32_t day;
    // The local time less the offset: 23:30 at -05:00 is 84600 + 18000 seconds after the midnight
    // of day 20484, already the next day in UTC, while the row's day stays 20484.
    std::int64_t utc;
  } kRows[] = {
      {"2026-01-31T10:00:00+00:00", true, 20484, 20484LL * 86400 + 36000},
      {"2026-01-31T23:30:00-05:00", true, 20484,
       20484LL * 86400 + 84600 + 18000},
      {"2026-01-31T24:00:00+00:00", false, 0, 0},
      {"2026-02-31T10:00:00+00:00", false, 0, 0},
      {"2026-01-31T10:00:00Z", true, 20484, 20484LL * 86400 + 36000},
      {"2026-01-31T10:00:00+0000", false, 0, 0},
      {"2028-02-29T00:00:00+01:00", true, 21243, 21243LL * 86400 - 3600},
      {"2027-02-29T00:00:00+01:00", false, 0, 0},
  };
  // One memo for all the rows is the point of the test. The third row shares the remembered date,
  // yet its hour 24 must be refused. The fourth row's date fails before the memo is changed, so
  // the fifth still finds 2026-01-31 in it.
  DateMemo memo;
  for (const auto& r : kRows) {
    HistoryRow row;
    const char* got = Read(Row(r.time, "1", "1.0"), memo, row);
    EXPECT_EQ(got == nullptr, r.read) << r.time;
    // The zeros of the refused rows are only fillers and are not compared.
    if (got != nullptr) continue;
    EXPECT_EQ(row.day, r.day) << r.time;
    EXPECT_EQ(row.utc, r.utc) << r.time;
    EXPECT_EQ(DayText(row.day), std::string(r.time, 10));
  }
}

TEST(HistoryRow, FieldsAndLinesFoundInOneScan) {
  // Lines shorter and longer than a block of sixteen, a tab too many or
  // too few, a row of six fields and one of seven, the last line without
  // its end.
  std::string bytes =
      "a\tb\n" + Row("2026-01-01T10:00:00+00:00", "2", "1.5") +
      "2026-01-01T10:00:00+00:00\t/f\tT.DAT\towl\t1\t1.0\tbird\textra\n"
      "2026-01-01T10:00:00+00:00\t/f\tT.DAT\towl\t1\t1.0\tbird\n"
      "2026-01-01T10:00:00+00:00\t/f\tT.DAT\towl\t1\t1.0";
  std::vector<std::string> definitions;
  std::vector<const char*> verdicts;
  std::vector<bool> ended;
  DateMemo memo;
  for (std::size_t at = 0; at < bytes.size();) {
    HistoryLine line = FindHistoryLine(bytes, at);
    // Steps over the line end too. After the last line, which has none, this lands one past the
    // size and ends the loop.
    at += line.text.size() + 1;
    HistoryRow row;
    verdicts.push_back(ReadHistoryRow(line, memo, row));
    ended.push_back(line.ended);
    if (verdicts.back() == nullptr) {
      EXPECT_EQ(row.folder, "/f");
      EXPECT_EQ(row.topic, "T.DAT");
      EXPECT_EQ(row.term, "owl");
      EXPECT_EQ(row.seconds.substr(0, 1), "1");
      // Keeps a row of six fields apart from one whose seventh field is empty.
      definitions.push_back(row.hasDefinition ? std::string(row.definition)
                                              : "(none)");
    }
  }
  ASSERT_EQ(verdicts.size(), 5u);
  const char* kFields = "it does not have 6 or 7 tab-separated fields";
  EXPECT_STREQ(verdicts[0], kFields);
  EXPECT_EQ(verdicts[1], nullptr);
  // Seven tabs make eight fields. The scan counts up to seven, one more than a full row has, so
  // that a surplus field shows.
  EXPECT_STREQ(verdicts[2], kFields);
  EXPECT_EQ(verdicts[3], nullptr);
  EXPECT_EQ(verdicts[4], nullptr);
  EXPECT_EQ(ended, (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(definitions,
            (std::vector<std::string>{"(none)", "bird", "(none)"}));
}

TEST(ViewIndex, ManyTextsThatDifferOnlyAtTheirEnds) {
  // Past several doublings of the table; each text keeps its own number.
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i)
    texts.push_back("term number " + std::to_string(i));
  // Lengths 0, 1 and 8 take other paths through HashOf than the longer terms: nothing is loaded,
  // one byte is used three times, or a single word is loaded.
  texts.push_back("");
  texts.push_back("a");
  texts.push_back("abcdefgh");
  ViewIndex index;
  // The first round adds 3003 texts, which takes the table from 64 slots to 8192; the second must
  // find each of them again and add none.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      bool added = false;
      std::int32_t number =
          FindOrAdd(index, texts[i], static_cast<std::int32_t>(i), added,
                    [&](std::int32_t n) { return std::string_view(texts[n]); });
      EXPECT_EQ(number, static_cast<std::int32_t>(i)) << texts[i];
      EXPECT_EQ(added, round == 0) << texts[i];
    }
  }
  auto textOf = [&](std::int32_t n) { return std::string_view(texts[n]); };
  EXPECT_EQ(Find(index, "term number 2999", textOf), 2999);
  EXPECT_EQ(Find(index, "term number 3000", textOf), -1);
  // An index without slots answers before any probing, as there is no slot to start from.
  EXPECT_EQ(Find(ViewIndex{}, "a", textOf), -1);
  EXPECT_TRUE(SameText("term number 1234", "term number 1234"));
  // Sixteen bytes are compared as two words: this pair differs in the second, the next pair in the
  // first.
  EXPECT_FALSE(SameText("term number 1234", "term number 1235"));
  EXPECT_FALSE(SameText("xerm number 1234", "term number 1234"));
}

}  // namespace
}  // namespace history
