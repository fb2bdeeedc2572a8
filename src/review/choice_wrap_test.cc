// Choice lines cut between words at the right edge.
#include "review/choice_wrap.h"

#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "testing/fake_console.h"

namespace review {
namespace {

ChoiceSlots MakeSlots() {
  return {.texts = topics::MakeTable<std::string>(4),
          .taken = topics::MakeTable<std::int16_t>(4)};
}

struct Printed {
  std::string screen;
  std::int16_t width;
  std::string slotLeft;
};

// Prints a choice as the question screen does (the letter in column 1, then
// ":  " and the definition from column 2) and marks with "|" where the cursor
// was left.
// In UTF-8 the screen comes back in UTF-8 too.
Printed PrintChoice(
    const std::string& definition,
    text::TextEncoding encoding = text::TextEncoding::CodePage437) {
  testing_fakes::FakeConsole fake;
  ChoiceSlots slots = MakeSlots();
  slots.encoding = encoding;
  slots.texts[1] = ":  " + definition;
  console::PrintText("A");
  std::int16_t width = 79;
  PrintWrapped(slots, 1, width, kConsoleOutput);
  console::PrintText("|");
  return {.screen = encoding == text::TextEncoding::Utf8
                        ? console::ScreenGlyphText(fake.console.screen)
                        : fake.Text(),
          .width = width,
          .slotLeft = slots.texts[1]};
}

std::string Chars(char c, int n) { return std::string(n, c); }

TEST(PrintWrapped, CutsAtTheRightBlank) {
  const std::string a75 = Chars('a', 75);
  struct {
    const char* in;
    std::string definition;
    std::string want;
    std::int16_t wantWidth;
  } kCases[] = {
      {"empty definition", "", "A:\n|\n", 79},
      {"short", "a short one", "A:  a short one\n|\n", 79},
      {"75 fits", a75, "A:  " + a75 + "\n|\n", 79},
      // Ends in column 80; the line end must not leave an empty row.
      {"76 ends in column 80", Chars('a', 76),
       "A:  " + Chars('a', 76) + "\n|\n", 79},
      {"77 with blank at 76", a75 + " z", "A:  " + a75 + "\nz\n|\n", 80},
      {"77 with blank at 77", Chars('a', 76) + " z",
       "A:  " + Chars('a', 76) + "\nz\n|\n", 80},
      // No blank in the definition's first 77 characters: the cut falls in
      // the blanks after the colon, and the definition starts on row 2.
      {"no blank early", Chars('b', 90) + " end",
       "A:\n" + Chars('b', 90).substr(0, 80) + "\n" + Chars('b', 10) +
           " end\n|\n",
       80},
      // A later piece of 81 characters, the 81st a blank: 80 printed, then
      // the empty rest only ends the row.
      {"later piece of 81", a75 + " " + Chars('b', 80) + " ",
       "A:  " + a75 + "\n" + Chars('b', 80) + "\n|\n", 80},
      // Blanks at 80 and 81 of a later piece: the second one starts row 3.
      {"two blanks at 80 and 81", a75 + " " + Chars('b', 79) + "  cc",
       "A:  " + a75 + "\n" + Chars('b', 79) + "\n cc\n|\n", 80},
      {"cut at last blank of a later piece",
       a75 + " " + Chars('b', 70) + " " + Chars('c', 20),
       "A:  " + a75 + "\n" + Chars('b', 70) + "\n" + Chars('c', 20) + "\n|\n",
       80},
      // A word longer than the row is cut hard at column 80, nothing lost.
      {"long word", a75 + " " + Chars('b', 100) + " end",
       "A:  " + a75 + "\n" + Chars('b', 80) + "\n" + Chars('b', 20) +
           " end\n|\n",
       80},
      {"long word alone", a75 + " " + Chars('b', 200),
       "A:  " + a75 + "\n" + Chars('b', 80) + "\n" + Chars('b', 80) + "\n" +
           Chars('b', 40) + "\n|\n",
       80},
      {"long word then exact row", a75 + " " + Chars('b', 160),
       "A:  " + a75 + "\n" + Chars('b', 80) + "\n" + Chars('b', 80) + "\n|\n",
       80},
  };
  for (const auto& c : kCases) {
    Printed printed = PrintChoice(c.definition);
    EXPECT_EQ(printed.screen, c.want) << c.in;
    EXPECT_EQ(printed.width, c.wantWidth) << c.in;
  }
}

TEST(PrintWrapped, WorkedExample) {
  Printed printed = PrintChoice(
      "An instrument fixed to a pier or harbour wall that records the rise and "
      "fall of "
      "the water level through the day on a paper drum that is turned by "
      "clockwork, so "
      "that the times of high and low water at that place can be read off and "
      "compared "
      "later on.");
  EXPECT_EQ(
      printed.screen,
      "A:  An instrument fixed to a pier or harbour wall that records the rise "
      "and "
      "fall\n"
      "of the water level through the day on a paper drum that is turned by "
      "clockwork,\n"
      "so that the times of high and low water at that place can be read off "
      "and\n"
      "compared later on.\n"
      "|\n");
  EXPECT_EQ(printed.slotLeft, "compared later on.");
  EXPECT_EQ(printed.width, 80);
}

// Each small Latin letter as a Cyrillic one: two bytes, one column.
std::string Cyrillic(std::string_view latin) {
  constexpr std::string_view kLetters[26] = {
      "а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к", "л", "м",
      "н", "о", "п", "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ"};
  std::string text;
  for (char c : latin) {
    if (c >= 'a' && c <= 'z') {
      text += kLetters[c - 'a'];
    } else {
      text += c;
    }
  }
  return text;
}

// The same definitions with every letter Cyrillic cut at the same columns,
// although each letter is two bytes: the worked example among them.
TEST(PrintWrapped, CutsCyrillicWordsByColumns) {
  const std::string definitions[] = {
      "An instrument fixed to a pier or harbour wall that records the rise "
      "and fall of the water level through the day on a paper drum that is "
      "turned by clockwork, so that the times of high and low water at that "
      "place can be read off and compared later on.",
      std::string(75, 'a') + " z",
      std::string(76, 'a') + " z",
      std::string(76, 'a'),
      std::string(90, 'b') + " end",
      std::string(75, 'a') + " " + std::string(79, 'b') + "  cc",
      std::string(75, 'a') + " " + std::string(100, 'b') + " end",
      "slovo slovo slovo slovo slovo slovo slovo slovo slovo slovo slovo "
      "slovo slovo slovo slovo slovo slovo slovo slovo slovo",
  };
  for (const std::string& latin : definitions) {
    Printed want = PrintChoice(latin);
    Printed got = PrintChoice(Cyrillic(latin), text::TextEncoding::Utf8);
    EXPECT_EQ(got.screen, Cyrillic(want.screen)) << latin;
    EXPECT_EQ(got.width, want.width) << latin;
    EXPECT_EQ(got.slotLeft, Cyrillic(want.slotLeft)) << latin;
  }
}

TEST(PrintWrapped, NeverSplitsAWideCharacter) {
  const std::string cat = "猫";  // two columns
  auto cats = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += cat;
    return text;
  };
  const std::string a75 = Chars('a', 75);
  struct {
    const char* in;
    std::string definition;
    std::string want;
  } kCases[] = {
      {"a first line of wide characters ends by column 79",
       "x " + cats(40) + " y", "A:  x\n" + cats(40) + "\ny\n|\n"},
      {"a wide character in columns 79 and 80, then a blank", cats(38) + " y",
       "A:  " + cats(38) + "\ny\n|\n"},
      {"a word of wide characters is cut hard before the one that would "
       "cross column 80",
       a75 + " b" + cats(40),
       "A:  " + a75 + "\nb" + cats(39) + "\n" + cat + "\n|\n"},
      {"a wide character over columns 80 and 81 of a later piece",
       a75 + " x " + cats(39) + "z" + cat + " y",
       "A:  " + a75 + "\nx\n" + cats(39) + "z\n" + cat + " y\n|\n"},
      {"a combining mark stays with its letter at a cut",
       a75 + " " + Chars('b', 78) + "e\u0301 next",
       "A:  " + a75 + "\n" + Chars('b', 78) + "e\u0301\nnext\n|\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PrintChoice(c.definition, text::TextEncoding::Utf8).screen,
              c.want)
        << c.in;
  }
}

TEST(BackUpToSpace, StopsAtTheNearestBlankBefore) {
  struct {
    const char* in;
    std::int16_t start;
    std::int16_t want;
  } kCases[] = {
      {"ab cd", 5, 3}, {"ab cd", 4, 3},
      {"ab cd", 3, 0},  // the starting blank itself is not looked at
      {" abcd", 5, 1}, {"abcdef", 6, 0},  // nothing before position 1
      {"a", 1, 0},
  };
  for (const auto& c : kCases) {
    ChoiceSlots slots = MakeSlots();
    slots.texts[2] = c.in;
    std::int16_t position = c.start;
    BackUpToSpace(position, slots, 2);
    EXPECT_EQ(position, c.want) << c.in << " from " << c.start;
  }
}

}  // namespace
}  // namespace review
