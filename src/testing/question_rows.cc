#include "testing/question_rows.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/screen.h"
#include "review/question_screen.h"

namespace testing_fakes {
namespace {

constexpr int kChoices = 4;
constexpr int kTermColour = 15;  // no text of the question is in white

// Byte 7 leaves the screen as it is and beeps, which needs a terminal.
std::string Silent(std::string text) {
  std::erase(text, '\a');
  return text;
}

}  // namespace

int QuestionRows(const std::string& term,
                 const std::vector<std::string>& choices,
                 text::TextEncoding encoding) {
  console::Console screen{};
  console::Install(&screen);
  console::Screen& cells = screen.screen;
  // The rows of the term and its colon, printed alone: the screen has not
  // scrolled as long as its top rows still hold them.
  auto printTerm = [&] {
    console::ClearScreen();
    console::SetColours(kTermColour, 0);
    console::PrintText(Silent(term), encoding);
    console::SetColours(console::kLightGrey, 0);
    console::PrintLine(":");
  };
  printTerm();
  int termRows = cells.cursorRow - 1;
  if (cells.cursorRow >= console::kPrintRows) {
    console::Install(nullptr);
    return 0;
  }
  std::vector<console::Cell> alone(&cells.cells[0][0],
                                   &cells.cells[termRows][0]);
  printTerm();
  console::PrintLine("");
  review::ChoiceSlots slots{.texts = topics::MakeTextTable(kChoices),
                            .taken = topics::MakeTable<std::int16_t>(kChoices),
                            .encoding = encoding};
  for (int i = 1; i <= kChoices; ++i) {
    bool given = static_cast<std::size_t>(i) <= choices.size();
    slots.texts[i] = given ? Silent(choices[i - 1]) : std::string();
    slots.taken[i] = given ? -1 : 0;
  }
  review::ShowChoices(slots, review::kConsoleOutput);
  console::PrintLine("Which choice is most correct?");
  console::PrintLine("");
  bool kept = std::equal(alone.begin(), alone.end(), &cells.cells[0][0]);
  int rows = cells.cursorRow - 1;
  console::Install(nullptr);
  return kept ? rows : 0;
}

}  // namespace testing_fakes
