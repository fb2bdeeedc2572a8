#include "topic_tool/check/question_fit.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/question_rows.h"

namespace topic_tool {
namespace {

using testing_fakes::QuestionRows;
using text::TextEncoding;

// Every screen a draw can give term `term`: its own definition and any
// three others, each printed whole. The most rows any of them takes, or 0
// when one of them scrolls the term off the top.
int MostRowsOfAnyDraw(const std::vector<std::string>& terms,
                      const std::vector<std::string>& definitions,
                      std::size_t term, TextEncoding encoding) {
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < definitions.size(); ++i)
    if (i != term) others.push_back(i);
  int most = 0;
  std::vector<bool> pick(others.size(), false);
  std::fill(pick.end() - std::min<std::size_t>(3, others.size()), pick.end(),
            true);
  do {
    std::vector<std::string> choices = {definitions[term]};
    for (std::size_t i = 0; i < others.size(); ++i)
      if (pick[i]) choices.push_back(definitions[others[i]]);
    int rows = QuestionRows(terms[term], choices, encoding);
    if (rows == 0) return 0;
    most = std::max(most, rows);
  } while (std::next_permutation(pick.begin(), pick.end()));
  return most;
}

std::string RandomText(std::mt19937& random, bool utf8, int mostWords) {
  const char* const kWords[] = {
      "a", "cat",   "definition",
      "x", "wordy", "averyveryverylongwordwithoutanyblank"};
  const char* const kUtf8Words[] = {
      "\xD0\xBA\xD0\xBE\xD1\x82",  // a Russian word
      "\xE6\x97\xA5\xE6\x9C\xAC",  // wide
      "e\xCC\x81"};                // combining
  std::string text;
  for (int n = random() % mostWords; n > 0; --n) {
    if (!text.empty()) text += random() % 7 == 0 ? "  " : " ";
    text += utf8 && random() % 3 == 0 ? kUtf8Words[random() % 3]
                                      : kWords[random() % 6];
  }
  return text;
}

// The rows worked out once per definition agree with every screen a draw
// can print, in both encodings, on both sides of 24 rows.
TEST(TallQuestions, AgreeWithEveryDrawPrintedWhole) {
  std::mt19937 random(11);
  int fitting23 = 0;
  int tall = 0;
  for (int round = 0; round < 200; ++round) {
    bool utf8 = round % 2 == 1;
    TextEncoding encoding =
        utf8 ? TextEncoding::Utf8 : TextEncoding::CodePage437;
    // Some rounds with long texts only, whose screens all overflow.
    int mostWords = round % 4 == 3 ? 160 : 36;
    std::vector<std::string> terms, definitions;
    for (int i = 0; i < 6; ++i) {
      terms.push_back(random() % 4 == 0 ? RandomText(random, utf8, mostWords)
                                        : "term");
      definitions.push_back(RandomText(random, utf8, mostWords) +
                            (mostWords > 36 ? std::string(240, 'w') : ""));
    }
    std::vector<TallQuestion> found =
        TallQuestions({terms.begin(), terms.end()},
                      {definitions.begin(), definitions.end()}, encoding);
    for (std::size_t t = 0; t < terms.size(); ++t) {
      int most = MostRowsOfAnyDraw(terms, definitions, t, encoding);
      bool flagged =
          std::any_of(found.begin(), found.end(),
                      [&](const TallQuestion& q) { return q.term == t; });
      int claimed = 0;
      for (const TallQuestion& q : found)
        if (q.term == t) claimed = q.rows;
      EXPECT_EQ(flagged, most == 0)
          << round << " " << t << " claimed " << claimed << " most " << most
          << " term [" << terms[t] << "]";
      fitting23 += most == 23;
      tall += most == 0;
    }
  }
  EXPECT_GT(fitting23, 0);
  EXPECT_GT(tall, 0);
}

TEST(QuestionRows, ShortScreens) {
  // The term and an empty line, four choices of one row and an empty line
  // each, the prompt and the row the cursor waits on.
  EXPECT_EQ(
      QuestionRows("cat", {"a", "b", "c", "d"}, TextEncoding::CodePage437),
      2 + 4 * 2 + 2);
  // A free slot still shows its letter.
  EXPECT_EQ(QuestionRows("cat", {"a"}, TextEncoding::CodePage437), 12);
  EXPECT_EQ(
      QuestionRows(std::string(400, 'x'), {"a"}, TextEncoding::CodePage437),
      12 + 5);
}

}  // namespace
}  // namespace topic_tool
