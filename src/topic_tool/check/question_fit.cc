// Question screens printed on a screen model of the tool's own, with no
// console and no terminal: the rows each part of a screen takes.
#include "topic_tool/check/question_fit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "console/screen.h"
#include "review/question_screen.h"
#include "text/byte_scan.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

// The term and the rows of a screen that follow the last choice: the
// prompt and the empty line below it, where the cursor waits.
constexpr int kPromptRows = 2;
constexpr int kTooTall = 1000;  // a part that already fills the screen

// The screen model the rows are counted on, with the stream record its
// printing fills; the tool has no console.
struct FitScreen {
  console::Screen screen{};
  console::StreamRecord stream;
};

// Byte 7 leaves the screen as it is and is the console's beep: the rows are
// counted without it.
std::string Silent(std::string_view view) {
  std::string text(view);
  std::erase(text, '\a');
  return text;
}

// The cursor to the top, for counting rows: where printing takes the cursor
// does not depend on what the cells hold, so they need no clearing.
void CursorToTop(FitScreen& s) {
  s.screen.cursorRow = 1;
  s.screen.cursorColumn = 1;
  s.stream.bytes.clear();
}

// The rows printing has taken since CursorToTop; kTooTall once it reaches
// the last row, where the next line end scrolls.
int RowsTaken(const FitScreen& s) {
  return s.screen.cursorRow >= console::kPrintRows ? kTooTall
                                                   : s.screen.cursorRow - 1;
}

// The term as the question screen shows it: the term, a colon, an empty
// line.
void PrintTerm(FitScreen& s, std::string_view term,
               text::TextEncoding encoding) {
  console::ScreenPrint(s.screen, Silent(term), s.stream, encoding);
  console::ScreenPrintLine(s.screen, ":", s.stream);
  console::ScreenPrintLine(s.screen, "", s.stream);
}

// Whether `text` has no control byte and takes fewer than `columns`
// columns: printed from column 1 with `columns` of room, it then takes one
// row by the print rules, and need not be printed to be counted.
bool OneRow(std::string_view text, int columns, text::TextEncoding encoding) {
  if (static_cast<int>(text.size()) >= 4 * columns ||
      text::HasControlByte(text))
    return false;
  return text::TextColumns(text, encoding) < columns;
}

int TermRows(FitScreen& s, std::string_view term, text::TextEncoding encoding) {
  // The term and its colon on one row, and the empty line.
  if (OneRow(term, console::kScreenWidth - 1, encoding)) return 2;
  CursorToTop(s);
  PrintTerm(s, term, encoding);
  return RowsTaken(s);
}

// The screen and the choices that count a choice's rows, made once for
// every definition of a topic.
struct ChoiceCounter {
  FitScreen fit;
  review::ChoiceSlots slots{.texts = topics::MakeTextTable(kChoices),
                            .taken = topics::MakeTable<std::int16_t>(kChoices),
                            .encoding = text::TextEncoding::CodePage437};
};

// A choice's rows: it is printed with three empty ones, two rows each.
int ChoiceRows(ChoiceCounter& counter, std::string_view definition) {
  // After the letter and ":  " a choice has 76 columns on its row.
  if (OneRow(definition, console::kScreenWidth - 4, counter.slots.encoding))
    return 2;
  CursorToTop(counter.fit);
  review::ChoiceSlots& slots = counter.slots;
  for (int i = 1; i <= kChoices; ++i) {
    slots.texts[i].clear();
    slots.taken[i] = 0;
  }
  slots.texts[1] = definition;
  std::erase(slots.texts[1], '\a');  // see Silent
  slots.taken[1] = -1;
  review::ShowChoices(
      slots, {.screen = &counter.fit.screen, .stream = &counter.fit.stream});
  int rows = RowsTaken(counter.fit);
  return rows == kTooTall ? kTooTall : rows - 2 * (kChoices - 1);
}

// The three rows counts of the definitions that take the most rows, but
// for `term`'s own.
int OthersRows(const std::vector<std::pair<int, std::size_t>>& tallest,
               std::size_t term) {
  int rows = 0;
  int taken = 0;
  for (const auto& [defRows, index] : tallest) {
    if (index == term || taken == kChoices - 1) continue;
    rows += defRows;
    ++taken;
  }
  return rows;
}

// The fewest rows a text can take printed from column 1 after `before`
// columns, and the empty line after it: no row holds more than 80 columns.
// -1 for a text with control bytes, which can move the cursor anywhere.
int RowsAtLeast(std::string_view text, int before, text::TextEncoding encoding,
                bool controls) {
  if (controls && text::HasControlByte(text)) return -1;
  int columns = before + text::TextColumns(text, encoding);
  return std::max(
             1, (columns + console::kScreenWidth - 1) / console::kScreenWidth) +
         1;
}

// The rows counts of the four definitions that take the most, with their
// indexes; four are enough: one may be the term's own. Which of several
// alike are kept does not change the rows of the three others.
using Tallest = std::vector<std::pair<int, std::size_t>>;

void Keep(Tallest& tallest, int rows, std::size_t index) {
  if (tallest.size() == static_cast<std::size_t>(kChoices) &&
      rows <= tallest.back().first)
    return;
  tallest.emplace_back(rows, index);
  std::sort(tallest.begin(), tallest.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  if (tallest.size() > static_cast<std::size_t>(kChoices)) tallest.pop_back();
}

std::string_view TextOf(std::string_view text) { return text; }
std::string_view TextOf(const PlacedText& text) { return text.Text(); }

// Each term's screen at least, from the fewest rows of every text: where
// that is already more than fits, no text needs printing. Empty when a
// text has control bytes, or when some screen may still fit.
template <typename Texts>
std::vector<TallQuestion> TallAtLeast(const Texts& terms,
                                      const Texts& definitions,
                                      text::TextEncoding encoding,
                                      bool controls) {
  std::vector<int> defRows(definitions.size());
  Tallest tallest;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    // The letter and ":  " stand before a choice; it then has 76 columns.
    defRows[i] = RowsAtLeast(TextOf(definitions[i]), 4, encoding, controls);
    if (defRows[i] < 0) return {};
    Keep(tallest, defRows[i], i);
  }
  std::vector<TallQuestion> tall;
  tall.reserve(terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    // The term's colon is a column of its own.
    int termRows = RowsAtLeast(TextOf(terms[i]), 1, encoding, controls);
    int rows = termRows + defRows[i] + OthersRows(tallest, i) + kPromptRows;
    if (termRows < 0 || rows < console::kPrintRows) return {};
    tall.push_back({.term = static_cast<std::uint32_t>(i), .rows = rows});
  }
  return tall;
}

// Every screen laid out.
template <typename Texts>
std::vector<TallQuestion> LaidOut(const Texts& terms, const Texts& definitions,
                                  text::TextEncoding encoding) {
  ChoiceCounter counter;
  counter.slots.encoding = encoding;
  std::vector<int> defRows(definitions.size());
  Tallest tallest;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    defRows[i] = ChoiceRows(counter, TextOf(definitions[i]));
    Keep(tallest, defRows[i], i);
  }
  std::vector<TallQuestion> tall;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    int rows = TermRows(counter.fit, TextOf(terms[i]), encoding) + defRows[i] +
               OthersRows(tallest, i) + kPromptRows;
    // The last line end of a screen of 24 rows scrolls it.
    if (rows >= console::kPrintRows)
      tall.push_back({.term = static_cast<std::uint32_t>(i),
                      .rows = rows >= kTooTall ? 0 : rows});
  }
  return tall;
}

template <typename Texts>
std::vector<TallQuestion> TallOf(const Texts& terms, const Texts& definitions,
                                 text::TextEncoding encoding, bool controls) {
  if (terms.empty()) return {};
  // Long definitions fill every screen: no need to lay them out.
  std::vector<TallQuestion> tall =
      TallAtLeast(terms, definitions, encoding, controls);
  if (!tall.empty()) return tall;
  return LaidOut(terms, definitions, encoding);
}

}  // namespace

std::vector<TallQuestion> TallQuestions(
    const std::vector<std::string_view>& terms,
    const std::vector<std::string_view>& definitions,
    text::TextEncoding encoding) {
  return TallOf(terms, definitions, encoding, true);
}

std::vector<TallQuestion> TallQuestionsOf(
    const std::vector<PlacedText>& terms,
    const std::vector<PlacedText>& definitions, text::TextEncoding encoding,
    bool controls) {
  return TallOf(terms, definitions, encoding, controls);
}

}  // namespace topic_tool
