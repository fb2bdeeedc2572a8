// The banner and the three option prompts, as the screen shows them.
#include "control/prompts.h"

#include <gtest/gtest.h>

#include "control/key_reader.h"
#include "testing/fake_console.h"

namespace control {
namespace {

using testing_fakes::ExtendedKey;
using testing_fakes::FakeConsole;

using testing_fakes::kBanner;

// Six keys go in and only the last, n, is an answer, so AskUntilAnswered has to loop past a
// letter, two extended keys, Escape and Ctrl+C without printing anything.
TEST(Prompts, SoundPromptScreenAndIgnoredKeys) {
  FakeConsole fake;
  fake.Type("x");
  fake.Press(ExtendedKey(72));
  fake.Press(ExtendedKey(59));
  // A hex escape takes in every hex digit that follows it; n is not one, so this is three keys:
  // Escape, Ctrl+C and n.
  fake.Type("\x1b\x03n");
  // Starts opposite to the expected answer, so the check below fails if the prompt never writes
  // the flag.
  bool soundOn = true;
  ShowBanner();
  AskSound(soundOn);
  EXPECT_FALSE(soundOn);
  // One screen is kept for each key waited for: five ignored and one accepted. The assert stops
  // the test before element 0 is read from an empty list.
  ASSERT_EQ(fake.backend.screensAtKeys.size(), 6u);
  EXPECT_EQ(fake.backend.screensAtKeys[0],
            std::string(kBanner) +
                "Do you want the sound turned on?\n"
                "(y/N)\n");
  for (const std::string& screen : fake.backend.screensAtKeys) {
    EXPECT_EQ(screen, fake.backend.screensAtKeys[0]);
  }
  // The banner leaves the cursor at row 6, and the question and its options take one row each: 6 +
  // 2 = 8.
  EXPECT_EQ(fake.console.screen.cursorRow, 8);
  EXPECT_EQ(fake.console.screen.cursorColumn, 1);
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
  for (const Case& c : kCases) {
    FakeConsole fake;
    fake.Type(c.keys);
    // The flag begins as the wrong answer, so a case that expects true passes only if the prompt
    // sets it.
    bool flag = !c.want;
    c.ask(flag);
    EXPECT_EQ(flag, c.want) << c.keys;
    // An empty queue shows that the prompt read as far as its answer: for "zR" the z is skipped
    // and the R is consumed.
    EXPECT_TRUE(fake.backend.keys.empty()) << c.keys;
  }
}

TEST(Prompts, OrderPromptHighlightsItsLetters) {
  FakeConsole fake;
  fake.Type("s");
  bool randomOrder = true;
  ShowBanner();
  AskOrder(randomOrder);
  EXPECT_EQ(fake.backend.screensAtKeys.at(0),
            std::string(kBanner) +
                "\n\n"
                "How do you want the terms to be defined?\n"
                "\n"
                "Randomly or Sequentially.\n"
                "\n"
                "(r/S)\n");
  std::string colours = fake.backend.coloursAtKeys.at(0);
  // Colours appear as one hex digit per character: A is 10, light green, and 7 is light grey. The
  // newlines at both ends pin the whole row, so a stray coloured letter on it would fail.
  EXPECT_NE(colours.find("\nA7777777 77 A777777777777\n"), std::string::npos)
      << colours;
  EXPECT_EQ(fake.console.screen.foreground, 7);
  EXPECT_EQ(fake.console.screen.cursorRow, 13);
}

TEST(Prompts, RepeatPromptHasNoBlankRowBetweenQuestionAndOptions) {
  FakeConsole fake;
  fake.Type("q");
  bool quit = false;
  ShowBanner();
  AskRepeat(quit);
  // AskRepeat prints "Do you want to " with a trailing space, yet the expected row ends at "to",
  // as the screen text carries no trailing blanks.
  EXPECT_EQ(fake.backend.screensAtKeys.at(0),
            std::string(kBanner) +
                "\n\n"
                "Do you want to\n"
                "Quit the program or Repeat the reviewing session?\n"
                "\n"
                "(Q/r)\n");
  EXPECT_NE(fake.backend.coloursAtKeys.at(0).find(
                "\nA777 777 7777777 77 A77777 777 777777777 77777777\n"),
            std::string::npos);
  EXPECT_EQ(fake.console.screen.cursorRow, 12);
}

TEST(Prompts, BannerKeepsTheCurrentColours) {
  FakeConsole fake;
  fake.console.screen.foreground = 10;
  ShowBanner();
  // TabTo(16) leaves 15 blank columns and the title is 13 characters long, so the first 28
  // characters cover exactly the indent and the title.
  EXPECT_EQ(fake.Colours().substr(0, 28),
            std::string(15, ' ') + "A AAAAAAAAA A");
  EXPECT_EQ(fake.console.screen.cursorRow, 6);
  EXPECT_EQ(fake.console.screen.cursorColumn, 1);
}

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
}  // namespace control
