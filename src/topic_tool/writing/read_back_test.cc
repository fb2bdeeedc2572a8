// A topic file is the field writer's bytes of its cards, reads back as them
// with the program's reader, and a wrong byte anywhere in its count or
// texts is found.
#include "topic_tool/writing/read_back.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace topic_tool {
namespace {

struct MadeDeck {
  std::vector<std::string> terms, definitions;
  Deck deck;
};

MadeDeck MakeDeck(const std::string& termStart) {
  MadeDeck made;
  for (int i = 0; i < 3000; ++i) {
    made.terms.push_back(termStart + "term " + std::to_string(i));
    std::string definition = "the définition of " + std::to_string(i);
    while (definition.size() < 150) definition += ", and more words";
    made.definitions.push_back(definition);
  }
  for (std::size_t i = 0; i < made.terms.size(); ++i) {
    made.deck.cards.push_back(
        {.term = made.terms[i], .definition = made.definitions[i]});
  }
  return made;
}

TEST(ReadsBackAs, TheCardsAndNoWrongByte) {
  struct {
    const char* name;
    std::string termStart;  // every text of UTF-8 then starts as the mark
    Encoding encoding;
  } cases[] = {
      {"code page 437", "", Encoding::Auto},
      {"UTF-8, terms starting with U+FEFF", "\xEF\xBB\xBF", Encoding::Utf8},
  };
  for (const auto& c : cases) {
    MadeDeck made = MakeDeck(c.termStart);
    EncodedDeck encoded;
    Diagnostics diagnostics;
    ASSERT_TRUE(
        EncodeDeck(made.deck, SourceText{}, c.encoding, encoded, diagnostics))
        << c.name;
    const std::string& bytes = encoded.bytes;
    // The bytes are those the field writer makes of the texts.
    std::vector<FieldForm> terms, definitions;
    for (std::size_t i = 0; i < made.terms.size(); ++i) {
      terms.push_back(FormOf(
          c.encoding == Encoding::Utf8
              ? made.terms[i]
              : EncodeLoneText(made.terms[i], false, "", "", diagnostics)));
      definitions.push_back(
          FormOf(c.encoding == Encoding::Utf8
                     ? made.definitions[i]
                     : EncodeLoneText(made.definitions[i], false, "", "",
                                      diagnostics)));
    }
    EXPECT_EQ(bytes, TopicFileBytes(encoded.utf8, terms, definitions))
        << c.name;
    EXPECT_TRUE(ReadsBackAs(bytes, "T.DAT", encoded)) << c.name;
    std::size_t count = bytes.find("3000");
    ASSERT_NE(count, std::string::npos);
    for (std::size_t at : {count, count + 3, bytes.size() / 2, bytes.size() - 5,
                           bytes.size() - 3}) {
      std::string spoilt = bytes;
      spoilt[at] = spoilt[at] == 'x' ? 'y' : 'x';
      EXPECT_FALSE(ReadsBackAs(spoilt, "T.DAT", encoded))
          << c.name << " at " << at;
    }
    EXPECT_FALSE(
        ReadsBackAs(bytes.substr(0, bytes.size() / 2), "T.DAT", encoded))
        << c.name;
  }
}

}  // namespace
}  // namespace topic_tool
