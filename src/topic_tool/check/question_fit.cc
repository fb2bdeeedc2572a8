// Question screens printed on a screen model of the tool's own, with no
// console and no terminal: the rows each part of a screen takes.
#include "topic_tool/check/question_fit.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/screen.h"
#include "review/question_screen.h"
#include "text/byte_scan.h"
#include "topic_tool/files/together.h"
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
int RowsAtLeast(std::string_view text, int before,
                text::TextEncoding encoding) {
  if (text::HasControlByte(text)) return -1;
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

// A topic of this many terms is counted in parts at once.
constexpr std::size_t kTermsAPart = 2048;

// Runs `count(part, from, to)` over the parts of [0, size).
template <typename Count>
void InParts(std::size_t size, unsigned parts, const Count& count) {
  std::vector<std::function<void()>> jobs;
  for (unsigned k = 0; k < parts; ++k) {
    jobs.emplace_back([&count, size, parts, k] {
      count(k, size * k / parts, size * (k + 1) / parts);
    });
  }
  RunTogether(jobs);
}

// What each part of the terms found.
struct PartFound {
  Tallest tallest{};
  std::vector<TallQuestion> tall{};
  bool stopped = false;  // a text with control bytes, or a screen that fits
};

Tallest Merged(const std::vector<PartFound>& parts) {
  Tallest tallest;
  for (const PartFound& part : parts) {
    for (const auto& [rows, index] : part.tallest) Keep(tallest, rows, index);
  }
  return tallest;
}

std::vector<TallQuestion> Joined(std::vector<PartFound>& parts) {
  std::vector<TallQuestion> tall;
  std::size_t size = 0;
  for (const PartFound& part : parts) size += part.tall.size();
  tall.reserve(size);
  for (PartFound& part : parts)
    tall.insert(tall.end(), part.tall.begin(), part.tall.end());
  return tall;
}

// Each term's screen at least, from the fewest rows of every text: where
// that is already more than fits, no text needs printing. Empty when a
// text has control bytes, or when some screen may still fit.
std::string_view TextOf(std::string_view text) { return text; }
std::string_view TextOf(const PlacedText& text) { return text.Text(); }

// The fewest rows of definitions [from, to), and the part's tallest.
template <typename Texts>
void DefinitionRowsIn(const Texts& definitions, text::TextEncoding encoding,
                      std::size_t from, std::size_t to,
                      std::vector<int>& defRows, PartFound& part) {
  for (std::size_t i = from; i < to && !part.stopped; ++i) {
    // The letter and ":  " stand before a choice; it then has 76 columns.
    defRows[i] = RowsAtLeast(TextOf(definitions[i]), 4, encoding);
    if (defRows[i] < 0) part.stopped = true;
    Keep(part.tallest, defRows[i], i);
  }
}

// The screens of terms [from, to) at least, into the part's tall ones.
template <typename Texts>
void TermRowsIn(const Texts& terms, text::TextEncoding encoding,
                std::size_t from, std::size_t to,
                const std::vector<int>& defRows, const Tallest& tallest,
                PartFound& part) {
  part.tall.reserve(to - from);
  for (std::size_t i = from; i < to && !part.stopped; ++i) {
    // The term's colon is a column of its own.
    int termRows = RowsAtLeast(TextOf(terms[i]), 1, encoding);
    int rows = termRows + defRows[i] + OthersRows(tallest, i) + kPromptRows;
    if (termRows < 0 || rows < console::kPrintRows) {
      part.stopped = true;
    } else {
      part.tall.push_back({.term = i, .rows = rows});
    }
  }
}

bool AnyStopped(const std::vector<PartFound>& parts) {
  for (const PartFound& part : parts)
    if (part.stopped) return true;
  return false;
}

template <typename Texts>
std::vector<TallQuestion> TallAtLeast(const Texts& terms,
                                      const Texts& definitions,
                                      text::TextEncoding encoding,
                                      std::vector<PartFound>& parts) {
  std::vector<int> defRows(definitions.size());
  auto parted = static_cast<unsigned>(parts.size());
  InParts(definitions.size(), parted,
          [&](unsigned k, std::size_t from, std::size_t to) {
            DefinitionRowsIn(definitions, encoding, from, to, defRows,
                             parts[k]);
          });
  if (AnyStopped(parts)) return {};
  Tallest tallest = Merged(parts);
  InParts(terms.size(), parted,
          [&](unsigned k, std::size_t from, std::size_t to) {
            TermRowsIn(terms, encoding, from, to, defRows, tallest, parts[k]);
          });
  if (AnyStopped(parts)) return {};
  return Joined(parts);
}

template <typename Texts>
std::vector<TallQuestion> LaidOut(const Texts& terms, const Texts& definitions,
                                  text::TextEncoding encoding, unsigned parted);

template <typename Texts>
std::vector<TallQuestion> TallOf(const Texts& terms, const Texts& definitions,
                                 text::TextEncoding encoding) {
  if (terms.empty()) return {};
  unsigned parted =
      terms.size() >= 2 * kTermsAPart ? JobsFor(terms.size(), kTermsAPart) : 1;
  // Long definitions fill every screen: no need to lay them out.
  {
    std::vector<PartFound> parts(parted);
    std::vector<TallQuestion> tall =
        TallAtLeast(terms, definitions, encoding, parts);
    if (!tall.empty()) return tall;
  }
  return LaidOut(terms, definitions, encoding, parted);
}

// Every screen laid out, in `parted` parts at once.
template <typename Texts>
std::vector<TallQuestion> LaidOut(const Texts& terms, const Texts& definitions,
                                  text::TextEncoding encoding,
                                  unsigned parted) {
  std::vector<PartFound> parts(parted);
  std::vector<ChoiceCounter> counters(parted);
  for (ChoiceCounter& counter : counters) counter.slots.encoding = encoding;
  std::vector<int> defRows(definitions.size());
  InParts(definitions.size(), parted,
          [&](unsigned k, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
              defRows[i] = ChoiceRows(counters[k], TextOf(definitions[i]));
              Keep(parts[k].tallest, defRows[i], i);
            }
          });
  Tallest tallest = Merged(parts);
  InParts(terms.size(), parted,
          [&](unsigned k, std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
              int rows = TermRows(counters[k].fit, TextOf(terms[i]), encoding) +
                         defRows[i] + OthersRows(tallest, i) + kPromptRows;
              // The last line end of a screen of 24 rows scrolls it.
              if (rows >= console::kPrintRows) {
                parts[k].tall.push_back(
                    {.term = i, .rows = rows >= kTooTall ? 0 : rows});
              }
            }
          });
  return Joined(parts);
}

}  // namespace

struct TallCount::Found {
  std::vector<int> defRows;
  std::vector<PartFound> parts;
  Tallest tallest{};
};

TallCount::TallCount(const std::vector<PlacedText>& terms,
                     const std::vector<PlacedText>& definitions,
                     text::TextEncoding encoding, unsigned parts)
    : terms(terms),
      definitions(definitions),
      encoding(encoding),
      parts(parts),
      found(std::make_unique<Found>(
          Found{.defRows = std::vector<int>(definitions.size()),
                .parts = std::vector<PartFound>(parts)})) {}

TallCount::~TallCount() = default;

void CountDefinitionRows(TallCount& count, unsigned part) {
  std::size_t size = count.definitions.size();
  DefinitionRowsIn(count.definitions, count.encoding, size * part / count.parts,
                   size * (part + 1) / count.parts, count.found->defRows,
                   count.found->parts[part]);
}

void MergeTallest(TallCount& count) {
  count.found->tallest = Merged(count.found->parts);
}

void CountTermRows(TallCount& count, unsigned part) {
  TallCount::Found& found = *count.found;
  if (AnyStopped(found.parts)) return;
  std::size_t size = count.terms.size();
  TermRowsIn(count.terms, count.encoding, size * part / count.parts,
             size * (part + 1) / count.parts, found.defRows, found.tallest,
             found.parts[part]);
}

std::vector<TallQuestion> TallOfCount(TallCount& count) {
  if (count.terms.empty()) return {};
  if (!AnyStopped(count.found->parts)) return Joined(count.found->parts);
  // The fewest rows did not settle every screen, so each is laid out.
  return LaidOut(count.terms, count.definitions, count.encoding, count.parts);
}

std::vector<TallQuestion> TallQuestions(
    const std::vector<std::string_view>& terms,
    const std::vector<std::string_view>& definitions,
    text::TextEncoding encoding) {
  return TallOf(terms, definitions, encoding);
}

std::vector<TallQuestion> TallQuestionsOf(
    const std::vector<PlacedText>& terms,
    const std::vector<PlacedText>& definitions, text::TextEncoding encoding) {
  return TallOf(terms, definitions, encoding);
}

}  // namespace topic_tool
