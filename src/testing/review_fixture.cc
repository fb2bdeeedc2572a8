// The review tests' shared set-up.
#include "testing/review_fixture.h"

#include "review/random_draw.h"
#include "topics/table.h"
#include "topics/term_table.h"

namespace testing_fakes {

void ReviewTest::SetUp() {
  fake.clock.time = {
      .hours = 9, .minutes = 30, .seconds = 15, .hundredths = 55};
  review::randomState = review::kRandomStart;
}

// The table and the random state are globals that outlive the fixture, so whatever a test left in
// them would otherwise reach the next one.
void ReviewTest::TearDown() {
  topics::termTable = topics::TermTable{};
  review::randomState = review::kRandomStart;
}

void ReviewTest::SetTerms(const std::vector<TermEntry>& entries) {
  int count = static_cast<int>(entries.size());
  topics::termTable.terms = topics::MakeViewTable(count);
  topics::termTable.definitions = topics::MakeViewTable(count);
  // The tables are filled from 1 and the vector from 0: with two entries, entries[0] becomes term
  // 1 and entries[1] term 2. An empty vector skips the loop.
  for (int i = 1; i <= count; ++i) {
    topics::termTable.terms[i] = topics::KeepText(entries[i - 1].term);
    topics::termTable.definitions[i] =
        topics::KeepText(entries[i - 1].definition);
  }
}

}  // namespace testing_fakes
