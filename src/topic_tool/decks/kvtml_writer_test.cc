#include "topic_tool/decks/kvtml_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "topic_tool/decks/deck_reader.h"

namespace topic_tool {
namespace {

// What the XML parser would change or refuse comes back as it was: blanks
// at the ends, line ends of each kind, markup characters, a TAB.
TEST(KvtmlWriterTest, ImportGivesBackTheVeryTexts) {
  const std::vector<std::string> terms = {
      "  blanks at the ends ", "line\r\nends\rof\nall kinds",
      "a <b> & c > d ]]>", "tab\there", "\"quoted\", 'too'"};
  const std::vector<std::string> definitions = {"é", "ü", "½", "x", "y"};
  int replaced = 0;
  std::string text = KvtmlText(terms, definitions, replaced);
  EXPECT_EQ(replaced, 0);
  SourceText source{.name = "out.kvtml", .text = text};
  Deck deck;
  Diagnostics diagnostics;
  ASSERT_TRUE(ReadDeck(source, {}, deck, diagnostics));
  ASSERT_EQ(deck.cards.size(), terms.size());
  for (std::size_t i = 0; i < terms.size(); ++i) {
    EXPECT_EQ(deck.cards[i].term, terms[i]);
    EXPECT_EQ(deck.cards[i].definition, definitions[i]);
  }
  EXPECT_TRUE(diagnostics.messages.empty());
}

TEST(KvtmlWriterTest, ControlsXmlCannotHoldAreReplacedAndCounted) {
  int replaced = 0;
  std::string text = KvtmlText({"a\x01"
                                "b\x1F"},
                               {"c"}, replaced);
  EXPECT_EQ(replaced, 2);
  EXPECT_NE(text.find("<text>a\xEF\xBF\xBD"
                      "b\xEF\xBF\xBD</text>"),
            std::string::npos);
}

}  // namespace
}  // namespace topic_tool
