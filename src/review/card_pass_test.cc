// A pass of cards from two topics: each question is its own topic's, with
// that topic's definitions only, and its row names that topic.
#include "review/card_pass.h"

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/answer_log.h"
#include "review/random_draw.h"
#include "testing/review_fixture.h"

namespace review {
namespace {

// Runs one fixed-order pass over cards from two topics and checks it from two sides: the rows
// handed to the log, and the question screens found in the console's output stream. The tables
// start outside the program-wide one, and the pass swaps each in for its card, so the closing
// counts show whether every swap was undone.
class Rows : public console::AnswerLog {
 public:
  const std::string& Folder() const override { return folder; }
  // Copied, since the view need not outlive the call.
  void Append(std::string_view row) override { rows.emplace_back(row); }
  std::string folder = "/f";
  std::vector<std::string> rows;
};

class CardPass : public testing_fakes::ReviewTest {
 protected:
  // A topic's terms, as a pass loads them.
  static topics::TermTable Topic(
      const std::vector<testing_fakes::TermEntry>& entries) {
    SetTerms(entries);
    topics::TermTable table = std::move(topics::termTable);
    // A moved-from table has no promised contents, so a fresh one makes the program-wide table
    // truly empty.
    topics::termTable = topics::TermTable{};
    return table;
  }
};

TEST_F(CardPass, EachCardWithItsOwnTopicsChoicesAndRow) {
  topics::TermTable birds = Topic({{"owl", "hoots"},
                                   {"wren", "small"},
                                   {"kite", "soars"},
                                   {"rook", "caws"}});
  topics::TermTable trees = Topic({{"oak", "acorns"},
                                   {"ash", "keys"},
                                   {"yew", "red"},
                                   {"fir", "cones"},
                                   {"elm", "tall"}});
  // Terms count from 1, so these ask yew, wren and elm. Trees comes twice, with birds between, so
  // the third card needs the first swap undone.
  const std::vector<PassCard> cards = {
      {&trees, 5, 3, "TREES.DAT", text::TextEncoding::CodePage437},
      {&birds, 4, 2, "BIRDS.DAT", text::TextEncoding::CodePage437},
      {&trees, 5, 5, "TREES.DAT", text::TextEncoding::CodePage437},
  };
  Rows log;
  console::InstallAnswerLog(&log);
  std::string keys;
  // A wrong answer draws the screen again with a new right slot, so the number of answers varies;
  // this gives 160 letters for three cards.
  for (int i = 0; i < 40; ++i) keys += "A B C D ";
  fake.Type(keys);
  RunCardReview(cards, false, false);
  // Done before the first ASSERT, which could leave the test early with the local log still
  // installed.
  console::InstallAnswerLog(nullptr);

  // The rows, in the order asked, each under its own topic.
  ASSERT_EQ(log.rows.size(), 3u);
  std::vector<std::string> asked;
  for (const std::string& row : log.rows) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    // Keeps only fields that end in a tab; text after the last tab is dropped.
    for (std::size_t tab; (tab = row.find('\t', at)) != std::string::npos;
         at = tab + 1)
      fields.push_back(row.substr(at, tab - at));
    asked.push_back(fields[2] + " " + fields[3]);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"TREES.DAT yew", "BIRDS.DAT wren",
                                             "TREES.DAT elm"}));
  // Every screen's choices are of the asked card's topic.
  const std::set<std::string> birdWords = {"hoots", "small", "soars", "caws"};
  const std::set<std::string> treeWords = {"acorns", "keys", "red", "cones",
                                           "tall"};
  const std::string& stream = fake.backend.stream;
  // Matches only if all four slots hold a one-word definition, so each topic needs at least four
  // terms.
  std::regex screen("(\\w+):\\r\\n\\r\\n((?:[ABCD]:  \\w+\\r\\n\\r\\n){4})");
  std::regex choice("[ABCD]:  (\\w+)");
  int screens = 0;
  for (std::sregex_iterator it(stream.begin(), stream.end(), screen), end;
       it != end; ++it, ++screens) {
    std::string term = (*it)[1];
    bool bird = term == "wren";
    // A named copy, because the iterator below points into the string.
    std::string lines = (*it)[2];
    for (std::sregex_iterator c(lines.begin(), lines.end(), choice);
         c != std::sregex_iterator(); ++c) {
      EXPECT_EQ((bird ? birdWords : treeWords).count((*c)[1]), 1u)
          << term << " shows " << (*c)[1];
    }
  }
  // Also keeps the loop from passing by matching nothing.
  EXPECT_GE(screens, 3);
  // The tables are each topic's again, and the program-wide one empty.
  EXPECT_EQ(birds.terms.Count(), 4);
  EXPECT_EQ(trees.terms.Count(), 5);
  EXPECT_EQ(topics::termTable.terms.Count(), 0);
}

}  // namespace
}  // namespace review
