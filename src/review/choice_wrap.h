// The four choices of a question screen, and the printing of one choice over
// as many lines as it needs, cut between words at the right edge.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "text/text_encoding.h"
#include "topics/table.h"

namespace review {

// Slot i (1 to 4) is shown under the letter with code 64 + i. `taken` says
// which slots hold a definition, so an empty definition still holds its slot.
// The texts are in `encoding`, that of the topic they come from.
struct ChoiceSlots {
  topics::Table<std::string> texts;
  topics::Table<std::int16_t> taken;  // -1 taken, 0 free
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
};

// Where choices are printed. The program prints them on its installed
// console, whose operations show the screen and ring byte 7's beep; the
// topic tool lays them out on a screen model of its own, with no terminal
// and no console installed.
struct ChoiceOutput {
  console::Screen* screen = nullptr;  // null: the installed console
  console::StreamRecord* stream = nullptr;
};

inline constexpr ChoiceOutput kConsoleOutput{};

// The console's PrintText, PrintLine and SetColours (on background 0), on
// the output.
void ChoicePrint(const ChoiceOutput& out, std::string_view text,
                 text::TextEncoding encoding = text::TextEncoding::CodePage437);
void ChoicePrintLine(
    const ChoiceOutput& out, std::string_view text,
    text::TextEncoding encoding = text::TextEncoding::CodePage437);
void ChoiceColour(const ChoiceOutput& out, int foreground,
                  std::source_location where = std::source_location::current());

// Prints the slot's text from the cursor as one or more lines, dropping the
// one blank at each cut, and ends the last line. `width` is the room on the
// first line in columns (79 after a letter in column 1); it becomes 80 at the
// first cut. The slot is left holding the last piece printed. Positions and
// lengths count columns, so no line passes column 80 and no wide character
// is split; in code page 437 a column is a byte.
void PrintWrapped(ChoiceSlots& slots, std::int16_t slot, std::int16_t& width,
                  const ChoiceOutput& out);

// Moves `position` (a column of the slot's text printed from column 1) left
// to the nearest blank before it; the starting position itself is not looked
// at. Leaves it at 0 when there is no blank in positions 1 to position - 1.
void BackUpToSpace(std::int16_t& position, const ChoiceSlots& slots,
                   std::int16_t slot);

}  // namespace review
