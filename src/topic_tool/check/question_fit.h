// Whether each term's question screen fits the 24 rows the program prints
// to, laid out by the program's own print rules and choice wrapping: the
// term, its own definition and the three other definitions that take the
// most rows, the most a draw can put on its screen. A screen that does not
// fit scrolls, and its term goes off the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {

struct TallQuestion {
  std::uint32_t term = 0;  // from 0
  // The rows the tallest of its screens takes, or at least takes; 0: more
  // than a screen.
  int rows = 0;
};

// The terms whose screens can take more rows than the program prints to.
// REQUIRES: terms.size() == definitions.size().
std::vector<TallQuestion> TallQuestions(
    const std::vector<std::string_view>& terms,
    const std::vector<std::string_view>& definitions,
    text::TextEncoding encoding);
// The same for the texts of a file as read; `controls` false when no text
// holds a control byte, as the rules on texts found, which are then not
// looked for again.
std::vector<TallQuestion> TallQuestionsOf(
    const std::vector<PlacedText>& terms,
    const std::vector<PlacedText>& definitions, text::TextEncoding encoding,
    bool controls = true);

}  // namespace topic_tool
