// The banner and the three option prompts, as the screen shows them.
#include "dialogue/prompts.h"

#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "dialogue/key_reader.h"
#include "testing/fake_console.h"

namespace dialogue {
namespace {

using testing_fakes::ExtendedKey;
using testing_fakes::FakeConsole;

using testing_fakes::kBanner;

// Each prompt below the banner: its rows, its highlighted letters, where the
// cursor waits, and a screen that stays as it is through every key the prompt
// ignores (letters, cursor and function keys, Escape, Ctrl+C).
TEST(Prompts, ScreensAndTheKeysTheyIgnore) {
  // Each entry is pressed as one key, because an extended key is a string of more than one byte
  // and must arrive whole.
  const std::string ignored[] = {"x", ExtendedKey(72), ExtendedKey(59), "\x1b",
                                 "\x03"};
  // One row per prompt. The colour row starts and ends with a newline so that it matches a
  // complete screen row, not part of a longer one.
  const struct {
    const char* name;
    void (*ask)(bool&);
    const char* answer;
    bool want;
    std::string screen;
    const char* colourRow;  // highlighted letters as 'A', the rest as '7'
    int cursorRow;
  } kCases[] = {
      {"sound", AskSound, "n", false,
       std::string(kBanner) + "Do you want the sound turned on?\n"
                              "(y/N)\n",
       "\n77 777 7777 777 77777 777777 777\n", 8},
      {"order", AskOrder, "s", false,
       std::string(kBanner) + "\n\n"
                              "How do you want the terms to be defined?\n"
                              "\n"
                              "Randomly or Sequentially.\n"
                              "\n"
                              "(r/S)\n",
       "\nA7777777 77 A777777777777\n", 13},
      {"repeat (no blank row between question and options)", AskRepeat, "q",
       true,
       std::string(kBanner) +
           "\n\n"
           "Do you want to\n"
           "Quit the program or Repeat the reviewing session?\n"
           "\n"
           "(Q/r)\n",
       "\nA777 777 7777777 77 A77777 777 777777777 77777777\n", 12},
  };
  for (const auto& c : kCases) {
    // A new console for each case keeps the keys, screens and colours of one prompt out of the
    // next.
    FakeConsole fake;
    for (const std::string& key : ignored) fake.Press(key);
    fake.Type(c.answer);
    // Set to the opposite of the wanted answer, so that a flag left untouched shows up as a
    // failure.
    bool flag = !c.want;
    ShowBanner();
    c.ask(flag);
    EXPECT_EQ(flag, c.want) << c.name;
    // Five ignored keys and the answer make six waits. A smaller count would mean that an ignored
    // key had ended the prompt early. This must hold before coloursAtKeys[0] is read below.
    ASSERT_EQ(fake.backend.screensAtKeys.size(), std::size(ignored) + 1)
        << c.name;
    // Comparing every snapshot, not just the first, catches a prompt that echoes an ignored key or
    // prints its question again.
    for (const std::string& screen : fake.backend.screensAtKeys) {
      EXPECT_EQ(screen, c.screen) << c.name;
    }
    EXPECT_NE(fake.backend.coloursAtKeys[0].find(c.colourRow),
              std::string::npos)
        << c.name << "\n"
        << fake.backend.coloursAtKeys[0];
    // PrintHighlighted ends in light grey, so the green of a highlighted letter must not leak into
    // later output. AskSound sets no colours and leaves the foreground as it found it.
    EXPECT_EQ(fake.console.screen.foreground, 7) << c.name;
    // Counted from row 6, where the banner ends: sound prints 2 rows and waits at 8, order prints
    // 7 and waits at 13, repeat prints 6 and waits at 12.
    EXPECT_EQ(fake.console.screen.cursorRow, c.cursorRow) << c.name;
    EXPECT_EQ(fake.console.screen.cursorColumn, 1) << c.name;
  }
}

TEST(Prompts, AnswersInEitherCaseAndEnterTakesTheCapital) {
  struct Case {
    const char* keys;
    void (*ask)(bool&);
    bool want;
  } kCases[] = {
      {"y", AskSound, true},    {"Y", AskSound, true},
      {"n", AskSound, false},   {"\r", AskSound, false},
      {"r", AskOrder, true},    {"s", AskOrder, false},
      {"\r", AskOrder, false},  {"q", AskRepeat, true},
      {"\r", AskRepeat, true},  {"r", AskRepeat, false},
      {"zR", AskRepeat, false}, {"?y", AskSound, true},
  };
  // No banner is drawn here, since only the flag and the key queue are checked. "\r" takes the
  // default that each prompt passes to AskUntilAnswered: false for sound and order, true for
  // repeat.
  for (const Case& c : kCases) {
    FakeConsole fake;
    fake.Type(c.keys);
    bool flag = !c.want;
    c.ask(flag);
    EXPECT_EQ(flag, c.want) << c.keys;
    EXPECT_TRUE(fake.backend.keys.empty()) << c.keys;
  }
}

TEST(Prompts, BannerKeepsTheCurrentColours) {
  FakeConsole fake;
  fake.console.screen.foreground = 10;
  ShowBanner();
  EXPECT_EQ(fake.Colours().substr(0, 28),
            std::string(15, ' ') + "A AAAAAAAAA A");
  EXPECT_EQ(fake.console.screen.cursorRow, 6);
  EXPECT_EQ(fake.console.screen.cursorColumn, 1);
}

// The braces and the backquote sit just outside a..z, so they catch a range that is one too wide
// at either end; \x82 shows that bytes above ASCII stay as they are. The second byte of an
// extended key is converted too: 116 is the code of t and comes back as 84, T, so callers must
// compare with 84. 72 is already a capital H and does not change.
TEST(WaitKey, UpperCasesEveryByte) {
  struct {
    std::string in;
    std::string want;
  } kCases[] = {
      {"a", "A"},
      {"z", "Z"},
      {"{", "{"},
      {"`", "`"},
      {"\x82", "\x82"},
      {ExtendedKey(116), ExtendedKey(84)},
      {ExtendedKey(72), ExtendedKey(72)},
  };
  for (const auto& c : kCases) {
    FakeConsole fake;
    fake.Press(c.in);
    EXPECT_EQ(WaitKey(), c.want);
  }
}

}  // namespace
}  // namespace dialogue
