// A question screen printed whole, as the program prints it, for the tests
// that check what the topic tool works out of its rows.
#pragma once

#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace testing_fakes {

// The rows a question screen of `term` with these `choices` takes, printed
// as the program prints it, or 0 when the term scrolls off the top.
int QuestionRows(const std::string& term,
                 const std::vector<std::string>& choices,
                 text::TextEncoding encoding);

}  // namespace testing_fakes
