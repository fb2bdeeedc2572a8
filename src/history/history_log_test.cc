// The rules by which the rows move a card: its box once a day, its
// identity by term and definition, and the rows that do not count.
#include "history/history_log.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/history_row.h"

namespace history {
namespace {

// Builds small histories in memory, runs them through ParseHistory and checks the cards, passes
// and counts that come out. Row writes its rows with the same folder that is passed as the one
// wanted, since rows of another folder are dropped without a warning. The parsed cards hold views
// into the text, so each test keeps its bytes alive for as long as it looks at the history.
constexpr const char* kFolder = "/f";

// A row of BIRDS.DAT in /f; a definition of "-" leaves the seventh field
// out, as rows were written before it.
std::string Row(const char* time, const char* term, int tries,
                const char* definition = "a bird") {
  std::string row = std::string(time) + "\t/f\tBIRDS.DAT\t" + term + "\t" +
                    std::to_string(tries) + "\t1.0";
  if (std::string(definition) != "-") row += std::string("\t") + definition;
  return row + "\n";
}

// Reads back from the start what was written to err, then closes it, so it can be called once per
// file and only after the parse.
std::string Warnings(std::FILE* err) {
  std::rewind(err);
  std::string text;
  // An int keeps EOF apart from a byte of 0xFF.
  for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
  std::fclose(err);
  return text;
}

TEST(HistoryBoxes, TheFirstAnswerOfADayMovesTheCardOnce) {
  std::int32_t jan1 = DaysFromCivil(2026, 1, 1);
  // A card starts in box 1 and is due 2^(box-1) days after boxDay. Right on three days takes it
  // through boxes 2 and 3 to 4, reached on jan1 + 6, so it waits 8 days more. In the case with a
  // wrong first answer, the second row comes 90 minutes later and opens a new pass, yet the box
  // stays because the day is the same.
  const struct {
    const char* what;
    std::vector<std::string> rows;
    int box;
    std::int32_t dueDay;
  } kCases[] = {
      {"one right answer",
       {Row("2026-01-01T10:00:00+00:00", "owl", 1)},
       2,
       jan1 + 2},
      {"five right answers in a minute: crammed, one box",
       {Row("2026-01-01T10:00:00+00:00", "owl", 1),
        Row("2026-01-01T10:00:10+00:00", "owl", 1),
        Row("2026-01-01T10:00:20+00:00", "owl", 1),
        Row("2026-01-01T10:00:30+00:00", "owl", 1),
        Row("2026-01-01T10:00:40+00:00", "owl", 1)},
       2,
       jan1 + 2},
      {"wrong first, then right the same day: box 1 stays",
       {Row("2026-01-01T10:00:00+00:00", "owl", 3),
        Row("2026-01-01T11:30:00+00:00", "owl", 1)},
       1,
       jan1 + 1},
      {"right on three days",
       {Row("2026-01-01T10:00:00+00:00", "owl", 1),
        Row("2026-01-03T10:00:00+00:00", "owl", 1),
        Row("2026-01-07T10:00:00+00:00", "owl", 1)},
       4,
       jan1 + 6 + 8},
      {"right, then wrong the next day",
       {Row("2026-01-01T10:00:00+00:00", "owl", 1),
        Row("2026-01-02T10:00:00+00:00", "owl", 2)},
       1,
       jan1 + 1 + 1},
  };
  for (const auto& c : kCases) {
    std::string bytes(kHistoryHeader);
    for (const std::string& row : c.rows) bytes += row;
    History history;
    // Default rules put both day limits at the largest value, so no row counts as future and
    // missedRow stays -1.
    ParseHistory(bytes, kFolder, "h.tsv", nullptr, {}, history);
    ASSERT_EQ(history.cards.size(), 1u) << c.what;
    EXPECT_EQ(history.cards[0].box, c.box) << c.what;
    EXPECT_EQ(history.cards[0].DueDay(), c.dueDay) << c.what;
  }
}

// December's row makes a card without a definition, which "a mammal" then fills. "a club" differs
// from it, so a second card is chained to the first through sameTerm. That card has no answer in
// January's pass yet, so the pass goes on instead of ending at a repeated term.
TEST(HistoryCards, ATermTwiceIsTwoCardsAndOnePass) {
  // Two cards of "bat", a six-field row of the older form, then a pass that
  // answers both: one pass, not two.
  std::string bytes = std::string(kHistoryHeader) +
                      Row("2025-12-01T09:00:00+00:00", "bat", 2, "-") +
                      Row("2026-01-01T10:00:00+00:00", "bat", 1, "a mammal") +
                      Row("2026-01-01T10:00:05+00:00", "bat", 2, "a club") +
                      Row("2026-01-01T10:00:09+00:00", "owl", 1);
  History history;
  ParseHistory(bytes, kFolder, "h.tsv", nullptr, {}, history);
  ASSERT_EQ(history.cards.size(), 3u);
  EXPECT_EQ(history.passes.size(), 2u);  // December's, January's
  std::int32_t mammal = HistoryCardOf(history, 0, "bat", "a mammal");
  std::int32_t club = HistoryCardOf(history, 0, "bat", "a club");
  // A result of -1 would index outside the cards below, so the test stops here.
  ASSERT_GE(mammal, 0);
  ASSERT_GE(club, 0);
  EXPECT_NE(mammal, club);
  // The older row counted for the first card, which took its definition.
  EXPECT_EQ(history.cards[mammal].firstDay, DaysFromCivil(2025, 12, 1));
  EXPECT_EQ(history.cards[club].box, 1);
  // Both cards of "bat" have a definition by now, so there is none left to stand in for an unknown
  // one.
  EXPECT_EQ(HistoryCardOf(history, 0, "bat", "a stick"), -1);
  EXPECT_EQ(HistoryCardOf(history, 0, "wren", "a bird"), -1);
}

TEST(HistoryRows, FutureRowsAreSkippedWithOneWarning) {
  std::string bytes = std::string(kHistoryHeader) +
                      Row("2026-01-01T10:00:00+00:00", "owl", 1) +
                      Row("2026-03-01T10:00:00+00:00", "owl", 2) +
                      Row("2026-03-02T10:00:00+00:00", "wren", 1);
  History history;
  std::FILE* err = std::tmpfile();
  ParseHistory(bytes, kFolder, "h.tsv", err,
               {.today = DaysFromCivil(2026, 1, 10)}, history);
  EXPECT_EQ(Warnings(err),
            "h.tsv:3: warning: rows dated after today are skipped, this the "
            "first of them\n");
  EXPECT_EQ(history.rows, 1);
  EXPECT_EQ(history.futureRows, 2);
  ASSERT_EQ(history.cards.size(), 1u);
  // Had the wrong answer of March counted, the card would be back in box 1.
  EXPECT_EQ(history.cards[0].box, 2);
}

TEST(HistoryRows, CrLfRowsAndBothHeadersRead) {
  for (std::string header :
       {std::string(kHistoryHeader), std::string(kSixFieldHeader)}) {
    // The CR goes in before the header's final LF. The rows mix six and seven fields under either
    // header, as the header does not decide how a row is read.
    std::string bytes = header.insert(header.size() - 1, "\r") +
                        "2026-01-01T10:00:00+00:00\t/f\tBIRDS.DAT\towl\t1\t1."
                        "0\r\n"
                        "2026-01-01T10:00:05+00:00\t/f\tBIRDS.DAT\twren\t2\t1."
                        "5\ta bird\r\n";
    History history;
    std::FILE* err = std::tmpfile();
    ParseHistory(bytes, kFolder, "h.tsv", err, {}, history);
    EXPECT_EQ(Warnings(err), "");
    EXPECT_EQ(history.rows, 2);
    ASSERT_EQ(history.cards.size(), 2u);
    // The definition is the last field, so a CR left on the line would show up in it.
    EXPECT_EQ(history.cards[1].rawDefinition, "a bird");
  }
}

}  // namespace
}  // namespace history
