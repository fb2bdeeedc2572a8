// What the review tests share: a set clock (09:30:15.55, whose first six
// draws of 1 to 4 are 2, 2, 1, 3, 2, 1), a fresh random state, and the
// program-wide term table emptied after each test.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_console.h"

namespace testing_fakes {

struct TermEntry {
  std::string term;
  std::string definition;
};

class ReviewTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes topics::termTable hold `entries`, term i from entry i.
  static void SetTerms(const std::vector<TermEntry>& entries);

  FakeConsole fake;
};

}  // namespace testing_fakes
