// Whole passes, answered by reading each question screen the way a user
// does, and the score report's rows.
#include "review/review_pass.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "review/random_draw.h"
#include "testing/fake_console.h"
#include "testing/review_fixture.h"
#include "topics/term_table.h"

namespace review {
namespace {

// A newline at the very end adds no empty last row, while blank rows in between are kept, so a
// row's index is its place on the screen.
std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// Answers every question with the letter whose choice shows the asked term's
// own definition, except the questions listed in `wrongAt` (counted from 0),
// which get another letter; any other wait gets a blank.
class AnsweringBackend : public testing_fakes::FakeBackend {
 public:
  // The count runs over questions, not terms: a term asked again takes the next number. It is the
  // size of askedTerms, so clearing that list starts it again from 0.
  std::set<int> wrongAt;
  std::vector<std::string> askedTerms;  // row 1 of each question, colon dropped
  // Keys still to be given; then the input ends, which ends the program.
  int keysLeft = 100'000;
  // When set, each key comes this many hundredths after the one before.
  testing_fakes::FakeClock* clock = nullptr;
  int hundredthsPerKey = 0;

  // Keeps a pointer, not a copy, so Answer reads the screen as it stands when the key is wanted. A
  // screen must have been shown before the first wait that needs an answer.
  void Show(const console::Screen& screen,
            std::string_view streamBytes) override {
    shown = &screen;
    FakeBackend::Show(screen, streamBytes);
  }
  // Only a wait with a nonzero timeout and no key queued makes up a key; a poll with timeout 0
  // uses up neither an answer nor keysLeft. The clock moves before the key is handed over, so
  // whatever the program draws next is seeded from a later reading.
  console::KeyRead ReadKey(int timeoutMs) override {
    if (timeoutMs != 0 && keys.empty() && keysLeft-- > 0) {
      if (clock != nullptr) Advance(clock->time, hundredthsPerKey);
      keys.push_back(Answer());
    }
    return FakeBackend::ReadKey(timeoutMs);
  }

 private:
  // A question is known by its last row alone. On other screens, such as the score report, nothing
  // is recorded and the blank just moves the program on.
  std::string Answer() {
    std::vector<std::string> rows = Rows(console::ScreenText(*shown));
    if (rows.empty() || rows.back() != "Which choice is most correct?") {
      return " ";
    }
    std::string term = rows[0].substr(0, rows[0].size() - 1);
    int question = static_cast<int>(askedTerms.size());
    askedTerms.push_back(term);
    char right = RightLetter(rows, term);
    if (!wrongAt.contains(question)) return std::string(1, right);
    // The next letter, with D going round to A, is still one of the four choices but never the
    // right one.
    return std::string(1, right == 'D' ? 'A' : right + 1);
  }

  // Goes through a single total of hundredths so that carries reach every field, and wraps at
  // midnight: 23:59:59.90 plus 37 makes 8640027 hundredths, which gives 00:00:00.27.
  static void Advance(console::TimeOfDay& time, int hundredths) {
    int total = ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 +
                time.hundredths + hundredths;
    time = {.hours = total / 360000 % 24,
            .minutes = total / 6000 % 60,
            .seconds = total / 100 % 60,
            .hundredths = total % 100};
  }

  // Finds the term in the topic table, whose positions start at 1, then the row made of a letter,
  // a colon, two spaces and exactly that definition. The whole row must match, so "definition of
  // T1" is not taken for "definition of T10".
  static char RightLetter(const std::vector<std::string>& rows,
                          const std::string& term) {
    const topics::TermTable& table = topics::termTable;
    for (int i = 1; i <= table.terms.Count(); ++i) {
      if (table.terms[i] != term) continue;
      for (const std::string& row : rows) {
        if (row.size() >= 2 && row[0] >= 'A' && row[0] <= 'D' &&
            row.substr(1) == ":  " + std::string(table.definitions[i])) {
          return row[0];
        }
      }
    }
    // Fails the test but still returns a letter, so the pass can go on to its end.
    ADD_FAILURE() << "no choice shows the definition of " << term;
    return 'A';
  }

  const console::Screen* shown = nullptr;
};

class ReviewPass : public testing_fakes::ReviewTest {
 protected:
  ReviewPass() { fake.console.backend = &backend; }

  // Terms "T1".."Tn" with definitions "definition of T1"...
  std::int16_t LoadTopic(int count) {
    std::vector<testing_fakes::TermEntry> entries;
    for (int i = 1; i <= count; ++i) {
      entries.push_back(
          {"T" + std::to_string(i), "definition of T" + std::to_string(i)});
    }
    SetTerms(entries);
    // RunReview needs an entry for each term, so the order table is made anew with every topic.
    termOrder = topics::MakeTable<std::int16_t>(count);
    return static_cast<std::int16_t>(count);
  }

  static std::vector<std::string> Terms(std::initializer_list<int> numbers) {
    std::vector<std::string> terms;
    for (int n : numbers) terms.push_back("T" + std::to_string(n));
    return terms;
  }
  static std::vector<std::string> TermsInFileOrder(int count) {
    std::vector<std::string> terms;
    for (int n = 1; n <= count; ++n) terms.push_back("T" + std::to_string(n));
    return terms;
  }

  AnsweringBackend backend;
  topics::TermOrder termOrder;
};

TEST_F(ReviewPass, SequentialOrderAsksTheFileOrder) {
  std::int16_t count = LoadTopic(6);
  RunReview(count, false, false, termOrder);
  EXPECT_EQ(backend.askedTerms, TermsInFileOrder(6));
}

TEST_F(ReviewPass, RandomOrderAsksEachTermOnce) {
  // At this reading the position draws, interleaved with the screens' own
  // draws, pick these terms.
  std::int16_t count = LoadTopic(6);
  // The positions drawn here are 3, 1, 2, 2, 1, 1: taking out 3 and then 1 leaves 2, 4, 5, 6,
  // whose second entry is 4. A change in how many draws the question screens make can change this
  // order.
  RunReview(count, false, true, termOrder);
  EXPECT_EQ(backend.askedTerms, Terms({3, 1, 4, 5, 2, 6}));

  // With the clock running as it does for a user, a longer topic.
  backend.askedTerms.clear();
  // Question 0 comes back as 1, 7 as 8, and 8, wrong again, as 9: three extra questions, 43 for 40
  // terms.
  backend.wrongAt = {0, 7, 8};
  count = LoadTopic(40);
  backend.clock = &fake.clock;
  backend.hundredthsPerKey = 37;
  RunReview(count, false, true, termOrder);
  std::vector<std::string> asked = backend.askedTerms;
  ASSERT_EQ(asked.size(), 43u);
  // A wrongly answered term is asked again at once.
  EXPECT_EQ(asked[1], asked[0]);
  EXPECT_EQ(asked[8], asked[7]);
  EXPECT_EQ(asked[9], asked[8]);
  // Drops only repeats that follow one another. A term that came back later in the pass would stay
  // in the list twice and be caught after the sort.
  asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
  std::vector<std::string> sorted = asked;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(sorted.size(), 40u);
  EXPECT_NE(asked, TermsInFileOrder(40));
}

TEST_F(ReviewPass, LargestTopicGoesOnAfterItsFirstTerm) {
  std::int16_t count = LoadTopic(32767);
  // The second key is the blank for the screen after the answer. The third wait gets none and ends
  // the program, so the second question is on screen but never reaches askedTerms.
  backend.keysLeft = 2;  // one question answered, then the input ends
  console::ProgramEnd end = testing_fakes::RunUntilEnd(
      [&] { RunReview(count, false, true, termOrder); });
  EXPECT_EQ(end.errorNumber, 0);
  ASSERT_EQ(backend.askedTerms.size(), 1u);
  ASSERT_EQ(backend.screensAtKeys.size(), 3u);
  std::vector<std::string> next = Rows(backend.screensAtKeys[2]);
  EXPECT_EQ(next.back(), "Which choice is most correct?");
  // The first term has left termOrder by now, so it cannot be drawn again.
  EXPECT_NE(next[0], backend.askedTerms[0] + ":");
}

TEST_F(ReviewPass, ScoreReportAfterAPass) {
  std::int16_t count = LoadTopic(10);
  backend.wrongAt = {0, 4, 5};
  RunReview(count, false, true, termOrder);
  ASSERT_FALSE(backend.screensAtKeys.empty());
  // Ten right answers and three wrong ones; the report counts answers, not terms, and 1000 / 13 is
  // cut to 76.
  EXPECT_EQ(backend.askedTerms.size(), 13u);
  std::vector<std::string> rows = Rows(backend.screensAtKeys.back());
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "You defined 13 terms.");
  EXPECT_EQ(rows[6], "Terms defined incorrectly: 3");
  EXPECT_EQ(rows[7], "You defined 76 percent correctly.");
  EXPECT_EQ(rows[8], "");
  EXPECT_EQ(rows[9], "Press any key to proceed.");
  EXPECT_EQ(fake.console.screen.cursorRow, 11);
  EXPECT_EQ(fake.console.screen.cursorColumn, 1);
}

TEST_F(ReviewPass, ScoreReportRows) {
  // Percentages are cut, not rounded: 4 of 404 is 0.99 and shows 0, and 32767 of 32768 shows 99,
  // not 100.
  struct {
    std::int32_t right;
    std::int32_t wrong;
    const char* wantAnswers;
    const char* wantWrong;
    const char* wantPercent;
  } kCases[] = {
      {4, 0, "You defined 4 terms.", "Terms defined incorrectly: 0",
       "You defined 100 percent correctly."},
      {10, 3, "You defined 13 terms.", "Terms defined incorrectly: 3",
       "You defined 76 percent correctly."},
      {29, 71, "You defined 100 terms.", "Terms defined incorrectly: 71",
       "You defined 29 percent correctly."},
      {53, 47, "You defined 100 terms.", "Terms defined incorrectly: 47",
       "You defined 53 percent correctly."},
      {4, 400, "You defined 404 terms.", "Terms defined incorrectly: 400",
       "You defined 0 percent correctly."},
      {1, 2, "You defined 3 terms.", "Terms defined incorrectly: 2",
       "You defined 33 percent correctly."},
      // 100 times the right count leaves 16 bits.
      {32767, 1, "You defined 32768 terms.", "Terms defined incorrectly: 1",
       "You defined 99 percent correctly."},
      // Past what 16-bit counts hold: still the true figures.
      {30000, 10000, "You defined 40000 terms.",
       "Terms defined incorrectly: 10000", "You defined 75 percent correctly."},
      {1, kCountLimit, "You defined 20000001 terms.",
       "Terms defined incorrectly: 20000000",
       "You defined 0 percent correctly."},
  };
  for (const auto& c : kCases) {
    // Each report waits for one key, so after clearing, the single screen kept belongs to this
    // case.
    backend.screensAtKeys.clear();
    ShowScoreReport({.rightCount = c.right, .wrongCount = c.wrong});
    ASSERT_EQ(backend.screensAtKeys.size(), 1u);
    std::vector<std::string> rows = Rows(backend.screensAtKeys[0]);
    ASSERT_EQ(rows.size(), 10u) << c.wantAnswers;
    EXPECT_EQ(rows[5], c.wantAnswers);
    EXPECT_EQ(rows[6], c.wantWrong);
    EXPECT_EQ(rows[7], c.wantPercent);
  }
}

TEST_F(ReviewPass, WrongCountStopsAtItsLimit) {
  std::int16_t count = LoadTopic(4);
  ReviewTally tally{.rightCount = 0, .wrongCount = kCountLimit};
  backend.wrongAt = {0};
  // One call covers both questions: the wrong answer leaves the full count where it is, and the
  // term, asked again at once, is then answered right.
  AskTerm(count, false, 1, tally);
  EXPECT_EQ(tally.wrongCount, kCountLimit);
  EXPECT_EQ(tally.rightCount, 1);
}

}  // namespace
}  // namespace review
