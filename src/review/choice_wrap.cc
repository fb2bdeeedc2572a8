// PrintWrapped: one cut per turn, at the blank that ends the room on the line
// or, failing that, at the last blank before it.
#include "review/choice_wrap.h"

#include "console/console.h"

namespace review {
namespace {

const console::SupportModuleFile kSupportModule;

constexpr std::int16_t kLaterWidth =
    80;  // every piece after the first starts in column 1

// The character at 1-based `position` of `text`.
char At(const std::string& text, int position) { return text[position - 1]; }

}  // namespace

void PrintWrapped(ChoiceSlots& slots, std::int16_t slot, std::int16_t& width) {
  bool finished = false;
  while (!finished) {
    std::string& text = slots.texts[slot];
    const int length = static_cast<int>(text.size());
    if (length < width) {
      console::PrintLine(text);
      finished = true;
    } else if (length == width) {
      // Ends in column 80; the line end then leaves no empty row.
      console::PrintText(text);
      console::PrintLine("");
      finished = true;
    } else if (At(text, width) == ' ') {
      console::PrintLine(text.substr(0, width - 1));
      text.erase(0, width);
      width = kLaterWidth;
    } else if (At(text, width + 1) == ' ') {
      // Fills the line; the next piece goes to the next row by itself.
      console::PrintText(text.substr(0, width));
      text.erase(0, width + 1);
      width = kLaterWidth;
    } else {
      std::int16_t cut = width;
      width = kLaterWidth;
      BackUpToSpace(cut, slots, slot);
      if (cut >= 1) {
        console::PrintLine(text.substr(0, cut - 1));
        text.erase(0, cut);
      } else {
        // A word longer than the row: cut it hard at the edge, keeping every
        // character, and let it run on to the next row.
        console::PrintText(text.substr(0, kLaterWidth));
        text.erase(0, kLaterWidth);
      }
    }
  }
}

void BackUpToSpace(std::int16_t& position, const ChoiceSlots& slots,
                   std::int16_t slot) {
  const std::string& text = slots.texts[slot];
  do {
    --position;
  } while (position >= 1 && At(text, position) != ' ');
  if (position < 1) position = 0;
}

}  // namespace review
