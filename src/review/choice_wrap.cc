// PrintWrapped: one cut per turn, at the blank that ends the room on the line
// or, failing that, at the last blank before it.
#include "review/choice_wrap.h"

#include "console/console.h"

namespace review {
namespace {

const console::SupportModuleFile kSupportModule;

constexpr std::int16_t kLaterWidth =
    80;  // every piece after the first starts in column 1

// The character of `text` that covers column `column` (from 1) when the
// text is printed from column 1: the byte it starts at, and whether it is a
// blank. In code page 437 that is byte column - 1. REQUIRES: the text takes
// at least `column` columns.
struct Spot {
  std::size_t start;
  bool blank;
};

Spot SpotAt(const std::string& text, text::TextEncoding encoding, int column) {
  if (encoding == text::TextEncoding::CodePage437) {
    return {.start = static_cast<std::size_t>(column - 1),
            .blank = text[column - 1] == ' '};
  }
  int reached = 0;
  std::size_t at = 0;
  for (;;) {
    text::TextCharacter c = text::DecodeCharacter(text, at, encoding);
    if (c.columns > 0 && reached + c.columns >= column) {
      return {.start = at, .blank = !c.unicode && c.code == ' '};
    }
    reached += c.columns;
    at += c.size;
  }
}

}  // namespace

void ChoicePrint(const ChoiceOutput& out, std::string_view text,
                 text::TextEncoding encoding) {
  if (out.screen == nullptr) {
    console::PrintText(text, encoding);
  } else {
    console::ScreenPrint(*out.screen, text, *out.stream, encoding);
  }
}

void ChoicePrintLine(const ChoiceOutput& out, std::string_view text,
                     text::TextEncoding encoding) {
  if (out.screen == nullptr) {
    console::PrintLine(text, encoding);
  } else {
    console::ScreenPrintLine(*out.screen, text, *out.stream, encoding);
  }
}

void ChoiceColour(const ChoiceOutput& out, int foreground,
                  std::source_location where) {
  if (out.screen == nullptr) {
    console::SetColours(foreground, 0, where);
  } else {
    out.screen->foreground = foreground;
    out.screen->background = 0;
  }
}

void PrintWrapped(ChoiceSlots& slots, std::int16_t slot, std::int16_t& width,
                  const ChoiceOutput& out) {
  const text::TextEncoding encoding = slots.encoding;
  bool finished = false;
  while (!finished) {
    std::string& text = slots.texts[slot];
    const int length = text::TextColumns(text, encoding);
    if (length < width) {
      ChoicePrintLine(out, text, encoding);
      finished = true;
    } else if (length == width) {
      // Ends in column 80; the line end then leaves no empty row.
      ChoicePrint(out, text, encoding);
      ChoicePrintLine(out, "");
      finished = true;
    } else if (Spot at = SpotAt(text, encoding, width); at.blank) {
      ChoicePrintLine(out, text.substr(0, at.start), encoding);
      text.erase(0, at.start + 1);
      width = kLaterWidth;
    } else if (Spot next = SpotAt(text, encoding, width + 1); next.blank) {
      // Fills the line; the next piece goes to the next row by itself.
      ChoicePrint(out, text.substr(0, next.start), encoding);
      text.erase(0, next.start + 1);
      width = kLaterWidth;
    } else {
      std::int16_t cut = width;
      width = kLaterWidth;
      BackUpToSpace(cut, slots, slot);
      if (cut >= 1) {
        std::size_t blank = SpotAt(text, encoding, cut).start;
        ChoicePrintLine(out, text.substr(0, blank), encoding);
        text.erase(0, blank + 1);
      } else {
        // A word longer than the row: cut it hard at the edge, keeping every
        // character (a wide one that would not fit goes on), and let it run
        // on to the next row.
        std::size_t size = text::BytesWithin(text, kLaterWidth, encoding);
        ChoicePrint(out, text.substr(0, size), encoding);
        text.erase(0, size);
      }
    }
  }
}

void BackUpToSpace(std::int16_t& position, const ChoiceSlots& slots,
                   std::int16_t slot) {
  const std::string& text = slots.texts[slot];
  do {
    --position;
  } while (position >= 1 && !SpotAt(text, slots.encoding, position).blank);
  if (position < 1) position = 0;
}

}  // namespace review
