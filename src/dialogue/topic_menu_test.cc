// The topic menu as the screen shows it, and the keys it takes.
#include "dialogue/topic_menu.h"

#include <string>

#include <gtest/gtest.h>

#include "console/screen.h"
#include "dialogue/prompts.h"
#include "testing/fake_console.h"

namespace dialogue {
namespace {

using testing_fakes::ExtendedKey;
using testing_fakes::FakeConsole;

using testing_fakes::kBanner;

// Parses bytes as name and file pairs and keeps the first topicCount of them, so one long list can
// serve several counts. The tables are made before LoadTopicList fills them; the menu then indexes
// them from 1 to topicCount.
topics::TopicList ReadList(const std::string& bytes, std::int16_t topicCount) {
  topics::DataFile file;
  topics::ReadFromBytes(file, bytes);
  topics::TopicList topics;
  topics.names = topics::MakeTable<std::string>(topicCount);
  topics.files = topics::MakeTable<std::string>(topicCount);
  topics::LoadTopicList(file, topicCount, topics);
  topics::CloseDataFile(file);
  return topics;
}

// Keys that are not an offered letter draw the banner and the menu again.
TEST(TopicMenu, RedrawsUntilALetterIsPressed) {
  // "Elements." brings its own period and ShowMenu adds another, hence the two in the expected
  // menu.
  topics::TopicList topics =
      ReadList("Capitals,A.DAT,Elements.,B.DAT,Words,SUB\\X.DAT", 3);
  FakeConsole fake;
  // With three topics, codes 65 to 67 are taken. D is 68 and @ is 64, one past either end.
  fake.Type("D\r@[ 4");
  fake.Press(ExtendedKey(72));
  fake.Press(ExtendedKey(30));
  fake.Type("c");
  // ChooseTopic draws a banner only after a refused key, so the first screen matches the later
  // ones only if the caller draws one.
  ShowBanner();
  std::string topicPath = "old";
  ChooseTopic(topicPath, 3, topics);
  EXPECT_EQ(topicPath, ".\\SUB\\X.DAT");
  const std::string kMenu = std::string(kBanner) +
                            "Select a topic to review:\n"
                            "\n"
                            "A. Capitals.\n"
                            "B. Elements..\n"
                            "C. Words.\n";
  // Six typed keys, two extended ones and the final c make nine waits.
  ASSERT_EQ(fake.backend.screensAtKeys.size(), 9u);
  for (const std::string& screen : fake.backend.screensAtKeys) {
    EXPECT_EQ(screen, kMenu);
  }
  EXPECT_TRUE(fake.backend.keys.empty());
}

TEST(TopicMenu, OffersOnlyItsLetters) {
  // With 18 topics the last letter is 64 + 18 = 82, R, so S is refused first. The \x81 literal is
  // split from its "a" because a hex escape would take that letter in as another digit.
  struct {
    const char* keys;
    int topicCount;
    const char* want;
  } kCases[] = {
      {"a", 1, ".\\F1"},
      {"BA", 1, ".\\F1"},
      {"b", 2, ".\\F2"},
      {"E", 5, ".\\F5"},
      {"fe", 5, ".\\F5"},
      {"`{a", 5, ".\\F1"},
      {"sr", 18, ".\\F18"},
      {"SR", 18, ".\\F18"},
      {"\x81"
       "a",
       3, ".\\F1"},
  };
  std::string list;
  for (int i = 1; i <= 18; ++i) {
    list += "Topic " + std::to_string(i) + ",F" + std::to_string(i) + "\r\n";
  }
  for (const auto& c : kCases) {
    topics::TopicList topics =
        ReadList(list, static_cast<std::int16_t>(c.topicCount));
    FakeConsole fake;
    fake.Type(c.keys);
    std::string topicPath;
    ChooseTopic(topicPath, static_cast<std::int16_t>(c.topicCount), topics);
    EXPECT_EQ(topicPath, c.want) << c.keys;
    EXPECT_TRUE(fake.backend.keys.empty()) << c.keys;
  }
}

// A name longer than a row wraps onto the next row as printed text does.
TEST(TopicMenu, LongNamesWrap) {
  // "A. " takes 3 of the row's 80 columns and leaves 77 for the name; its other 8 letters and the
  // period wrap.
  std::string longName(85, 'n');
  topics::TopicList topics = ReadList(longName + ",L.DAT,Short,S.DAT", 2);
  FakeConsole fake;
  fake.Type("b");
  ShowBanner();
  std::string topicPath;
  ChooseTopic(topicPath, 2, topics);
  EXPECT_EQ(fake.backend.screensAtKeys.at(0),
            std::string(kBanner) + "Select a topic to review:\n\n" + "A. " +
                std::string(77, 'n') + "\n" + std::string(8, 'n') + ".\n" +
                "B. Short.\n");
}

// A UTF-8 list's names are shown as their characters and wrap by columns:
// a line of 80 Cyrillic columns (150 bytes) fills one row exactly.
TEST(TopicMenu, Utf8NamesCountColumns) {
  std::string name;
  // The 3 columns of "A. ", these 76 letters and the period make 80.
  for (int i = 0; i < 76; ++i) name += "д";
  topics::TopicList topics =
      ReadList("\xef\xbb\xbf" + name + ",L.DAT,猫 (ねこ),C.DAT", 2);
  EXPECT_EQ(topics.encoding, text::TextEncoding::Utf8);
  FakeConsole fake;
  fake.Type("b");
  ShowBanner();
  std::string topicPath;
  ChooseTopic(topicPath, 2, topics);
  // The accepted key draws nothing, so the menu is still on the screen here. The single line end
  // after the full row shows that filling it adds no blank one.
  EXPECT_EQ(console::ScreenGlyphText(fake.console.screen),
            std::string(kBanner) + "Select a topic to review:\n\nA. " + name +
                ".\nB. 猫 (ねこ).\n");
  EXPECT_EQ(topicPath, ".\\C.DAT");
}

}  // namespace
}  // namespace dialogue
