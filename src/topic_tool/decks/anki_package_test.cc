#include "topic_tool/decks/anki_package.h"

#include <string>

#include <gtest/gtest.h>

#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/html_text.h"

namespace topic_tool {
namespace {

// The short way for a plain field gives what the HTML parser gives; fields
// that need the parser are not taken for plain.
TEST(AnkiPackageTest, PlainFieldsReadAsTheHtmlParserReadsThem) {
  const struct {
    std::string field;
    bool plain;
  } cases[] = {
      {"hola", true},
      {" padded on both ends ", true},
      {"café, naïve; \"quoted\" 'too' > 3 = x", true},
      {"日本語 テキスト", true},
      {"[not sound] {{c1::cloze}}", true},
      {"", true},
      {"two  blanks", false},
      {"a\tb", false},
      {"line\nbreak", false},
      {"no\xC2\xA0"
       "break",
       false},
      {"a &amp; b", false},
      {"<b>bold</b>", false},
      {"x [sound:a.mp3]", false},
      {"bad \xFF byte", false},
      // Past 16 bytes, each mark at the end of a stretch of 16 and past it.
      {"a long field of plain words, no more than that", true},
      {"fifteen letters  then two blanks", false},
      {"sixteen letters! ", true},
      {"sixteen letters!  ", false},
      {"seventeen letters<i>", false},
      {"a field long enough [sound:x.mp3]", false},
      {"a field long enough, a no\xC2\xA0"
       "break",
       false},
      {"a field long enough, \xC2\xA9 but a copyright sign", true},
      {"a field long enough to end in a bad byte \xC3", false},
      {"a field long enough, then a tab\tthere", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainField(c.field), c.plain) << c.field;
    EXPECT_EQ(PackageFieldText(c.field), CleanText(HtmlText(c.field)))
        << c.field;
  }
}

}  // namespace
}  // namespace topic_tool
