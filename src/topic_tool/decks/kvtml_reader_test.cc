/*
 * Runs vocabulary files held as strings through DecodeSource and ReadDeck, and compares the cards,
 * deck name and messages that come out. A table of cases covers the choice of identifiers and
 * lessons, files of one identifier and of the first version, and input that must be refused.
 * Further tests check the line a text is placed on, which title becomes the deck name, and when
 * IsKvtmlSource takes a source for a vocabulary file. Most expected messages hold line numbers
 * counted in the sample strings, so a line added to a sample moves them.
 */
#include "topic_tool/decks/kvtml_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace topic_tool {
namespace {

using Cards = std::vector<std::pair<std::string, std::string>>;

// What one read gave, copied into strings of its own: the deck and the source it was read from
// both end with ReadFrom, and a deck must not outlive its source.
struct Read {
  bool ok = false;
  Cards cards;
  std::string deckName;
  std::string messages;  // one line each
};

// Goes in by ReadDeck, not ReadKvtmlDeck, so a case also covers the choice of reader by name,
// opening text or request, and the refusal of options meant for another kind of source.
Read ReadFrom(const std::string& name, const std::string& bytes,
              DeckRequest request = {}) {
  Read read;
  Diagnostics diagnostics;
  SourceText source;
  // Set before anything is read: the name begins the messages the cases expect, and its ending
  // helps to choose the reader.
  source.name = name;
  Deck deck;
  // A text that fails to decode never reaches ReadDeck. Both steps report to the same
  // `diagnostics`, so the messages of either end up in the result.
  read.ok = DecodeSource(bytes, source, diagnostics) &&
            ReadDeck(source, request, deck, diagnostics);
  // Runs after a failed read as well, so a case that expects failure and lists no cards also
  // checks that none were left in the deck.
  for (const Card& card : deck.cards) {
    read.cards.emplace_back(card.term, card.definition);
    // Messages about a text point at it where the file shows it as it is.
    if (card.termField.Known() && card.termField.end > card.termField.start) {
      // The length is that of the card's text, not of the field. "salt &  pepper" stands in the
      // file as "salt &amp;", a line break and " pepper ", so it could never match here; its place
      // has to be unknown or empty for the read to pass.
      EXPECT_EQ(source.text.substr(card.termField.start, card.term.size()),
                card.term);
    }
    if (card.definitionField.Known() &&
        card.definitionField.end > card.definitionField.start) {
      EXPECT_EQ(source.text.substr(card.definitionField.start,
                                   card.definition.size()),
                card.definition);
    }
  }
  read.deckName = deck.deckName;
  for (const Message& message : diagnostics.messages)
    read.messages += MessageLine(message) + "\n";
  return read;
}

// Two languages, an entry of one only, and nested lessons.
const std::string kTwoLanguages = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE kvtml PUBLIC "kvtml2.dtd" "http://example.invalid/kvtml2.dtd">
<kvtml version="2.0">
  <information><title>Kitchen words</title></information>
  <identifiers>
    <identifier id="0"><name>English</name><locale>en</locale></identifier>
    <identifier id="1"><name>Deutsch</name><locale>de</locale></identifier>
    <identifier id="2"><name>Français</name><locale>fr</locale></identifier>
  </identifiers>
  <entries>
    <entry id="0">
      <translation id="0"><text>spoon</text></translation>
      <translation id="1"><text>Löffel</text></translation>
      <translation id="2"><text>cuillère</text></translation>
    </entry>
    <entry id="1">
      <translation id="1"><text>Gabel</text></translation>
      <translation id="0"><text>fork</text></translation>
    </entry>
    <entry id="2">
      <translation id="0"><text>knife</text></translation>
      <translation id="2"><text>couteau</text></translation>
    </entry>
    <entry id="3">
      <translation id="0"><text>salt &amp;
 pepper </text></translation>
      <translation id="1"><text>Salz &amp; Pfeffer</text></translation>
    </entry>
  </entries>
  <lessons>
    <container><name>Cutlery</name>
      <entry id="0"/>
      <container><name>Sharp</name><entry id="2"/></container>
    </container>
    <container><name>Spices</name><entry id="3"/></container>
  </lessons>
</kvtml>
)";

// The word lists of a single language: a text and its comment.
const std::string kOneLanguage = R"(<?xml version="1.0"?>
<kvtml version="2.0">
  <identifiers><identifier id="0"><locale>en</locale></identifier></identifiers>
  <entries>
    <entry id="0"><translation id="0"><text>bear</text>
      <comment>Large heavy animal</comment></translation></entry>
    <entry id="1"><translation id="0"><text>owl</text></translation></entry>
    <entry id="2"><translation id="0"><text>eel</text>
      <comment>Long fish</comment></translation></entry>
  </entries>
</kvtml>
)";

const std::string kFirstVersion = R"(<?xml version="1.0"?>
<!DOCTYPE kvtml SYSTEM "kvoctrain.dtd">
<kvtml encoding="UTF-8">
<e><o>hus</o><t>house</t></e>
<e><o>tre</o><t></t></e>
<e><o>bil</o><t>car</t></e>
</kvtml>
)";

// One file, what is asked of it and what must come out. The members are set by name and must keep
// this order in the initializers. Those left out stand for a plain request that succeeds with no
// cards and no messages.
struct KvtmlCase {
  const char* what;
  std::string name;
  std::string bytes;
  DeckRequest request{};
  bool ok = true;
  Cards cards{};
  std::string messages{};
};

const KvtmlCase kCases[] = {
    {.what = "the first two identifiers; entries of one left out, counted",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .cards = {{"spoon", "Löffel"},
               {"fork", "Gabel"},
               {"salt &  pepper", "Salz & Pfeffer"}},
     .messages = "k.kvtml:20: warning: 1 entry without both a term and a "
                 "definition left out (the first of them here)\n"},
    {.what = "--from and --to by locale and by name",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.from = "fr", .to = "english"},
     .cards = {{"cuillère", "spoon"}, {"couteau", "knife"}},
     .messages = "k.kvtml:16: warning: 2 entries without both a term and a "
                 "definition left out (the first of them here)\n"},
    {.what = "--from by number alone: the next identifier is the definition",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.from = "1"},
     .cards = {{"Löffel", "spoon"},
               {"Gabel", "fork"},
               {"Salz & Pfeffer", "salt &  pepper"}},
     .messages = "k.kvtml:20: warning: 1 entry without both a term and a "
                 "definition left out (the first of them here)\n"},
    {.what = "a lesson with its sub-lesson",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.to = "fr", .lesson = "Cutlery"},
     .cards = {{"spoon", "cuillère"}, {"knife", "couteau"}}},
    {.what = "a lesson that is not there",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.lesson = "Plates"},
     .ok = false,
     .messages = "k.kvtml: error: no lesson is named Plates; the file's "
                 "lessons are Cutlery, Sharp, Spices\n"},
    {.what = "an identifier that is not there",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.to = "it"},
     .ok = false,
     .messages = "k.kvtml: error: no identifier is it; the file's "
                 "identifiers are 0 (English, en), 1 (Deutsch, de), "
                 "2 (Français, fr)\n"},
    {.what = "--from and --to the same",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.from = "de", .to = "1"},
     .ok = false,
     .messages = "k.kvtml: error: --from and --to name the same identifier; "
                 "the file's identifiers are 0 (English, en), 1 (Deutsch, "
                 "de), 2 (Français, fr)\n"},
    {.what = "one identifier: the text and its comment, swapped",
     .name = "words.xml",
     .bytes = kOneLanguage,
     .request = {.swap = true},
     .cards = {{"Large heavy animal", "bear"}, {"Long fish", "eel"}},
     .messages = "words.xml:7: warning: 1 entry without both a term and a "
                 "definition left out (the first of them here)\n"},
    {.what = "the first version's originals and translations",
     .name = "v1.kvtml",
     .bytes = kFirstVersion,
     .cards = {{"hus", "house"}, {"bil", "car"}},
     .messages = "v1.kvtml:5: warning: 1 entry without both a term and a "
                 "definition left out (the first of them here)\n"},
    {.what = "lines ending in CR LF and CR alone, definitions before terms",
     .name = "crlf.kvtml",
     .bytes = "<kvtml version=\"2.0\">\r\n<identifiers><identifier id=\"0\"/>"
              "<identifier id=\"1\"/></identifiers>\r<entries>\r\n"
              "<entry id=\"0\">\r<translation id=\"0\"><text>cat</text>"
              "</translation>\r\n<translation id=\"1\"><text>Katze</text>"
              "</translation>\r</entry>\r\n<entry id=\"1\"><translation "
              "id=\"0\"><text>dog</text></translation>\r<translation "
              "id=\"1\"><text>Hund</text></translation></entry>\r\n"
              "</entries></kvtml>\r\n",
     .request = {.from = "1", .to = "0"},
     .cards = {{"Katze", "cat"}, {"Hund", "dog"}}},
    {.what = "not well-formed: the line of the fault",
     .name = "bad.kvtml",
     .bytes = "<kvtml version=\"2.0\">\n<entries>\n<entry id=\"0\">\n"
              "</entries>\n</kvtml>\n",
     .ok = false,
     .messages = "bad.kvtml:4: error: not well-formed XML: Opening and ending "
                 "tag mismatch: entry line 3 and entries\n"},
    {.what = "entities of its own are not expanded",
     .name = "lol.kvtml",
     .bytes = "<!DOCTYPE kvtml [<!ENTITY a \"aaaaaaaa\">"
              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
              "<kvtml version=\"2.0\"><entries/></kvtml>\n",
     .ok = false,
     .messages = "lol.kvtml: error: the file declares entities of its own, "
                 "which a vocabulary file does not; they are not expanded\n"},
    {.what = "a package's options for a vocabulary file",
     .name = "k.kvtml",
     .bytes = kTwoLanguages,
     .request = {.deckName = "Kitchen"},
     .ok = false,
     .messages = "k.kvtml: error: --deck and --fields choose in an Anki "
                 "package (.apkg, .colpkg), which this source is not\n"},
    {.what = "a vocabulary file's options for a tab-separated one",
     .name = "d.tsv",
     .bytes = "spoon\tLöffel\n",
     .request = {.lesson = "Cutlery"},
     .ok = false,
     .messages = "d.tsv: error: --from, --to and --lesson choose in a "
                 "vocabulary file (.kvtml), which this source is not\n"},
    {.what = "XML of another kind",
     .name = "page.kvtml",
     .bytes = "<html><body>hello</body></html>",
     .ok = false,
     .messages = "page.kvtml:1: error: XML, but not a vocabulary file: its "
                 "outermost element is not <kvtml>\n"},
};

TEST(KvtmlReaderTest, ReadsCardsAsAsked) {
  for (const KvtmlCase& c : kCases) {
    Read read = ReadFrom(c.name, c.bytes, c.request);
    // The messages are printed too, so that a read that fails unexpectedly tells why.
    EXPECT_EQ(read.ok, c.ok) << c.what << "\n" << read.messages;
    // Order counts as well as content: cards must come in the order of the file's entries.
    EXPECT_EQ(read.cards, c.cards) << c.what;
    // The whole text is compared, so an extra warning fails a case just as a missing one does.
    EXPECT_EQ(read.messages, c.messages) << c.what;
  }
}

// A message about a text names the line its element is on, in lines that
// end in LF or CR LF, also where the same text stands on a line before it
// and where the definition comes before the term.
TEST(KvtmlReaderTest, TextsArePlacedOnTheirLines) {
  const std::string bytes =
      "<kvtml version=\"2.0\">\r\n<identifiers><identifier id=\"0\"/>"
      "<identifier id=\"1\"/></identifiers>\n<entries>\r\n<entry id=\"0\">"
      "<translation id=\"0\"><text>cat</text></translation>\n"
      "<translation id=\"1\"><text>Katze</text></translation></entry>\r\n"
      "<entry id=\"1\"><translation id=\"0\"><text>cat</text></translation>"
      "\n<translation id=\"1\"><text>Kater</text></translation></entry>\n"
      "</entries></kvtml>\r\n";
  for (bool swapped : {false, true}) {
    Diagnostics diagnostics;
    SourceText source;
    source.name = "lines.kvtml";
    Deck deck;
    DeckRequest request;
    // Identifier 1 becomes the term, so each term now stands in the file after its definition.
    if (swapped) request = {.from = "1", .to = "0"};
    ASSERT_TRUE(DecodeSource(bytes, source, diagnostics) &&
                ReadDeck(source, request, deck, diagnostics));
    // Must stop the test when it fails, since the loop below indexes two cards.
    ASSERT_EQ(deck.cards.size(), 2u);
    const int catLines[] = {4, 6}, otherLines[] = {5, 7};
    for (std::size_t i = 0; i < 2; ++i) {
      const Card& card = deck.cards[i];
      // Follows the text, not its role: "cat" is the definition once the identifiers are swapped,
      // yet its line stays the same.
      const FieldPlace& cat = swapped ? card.definitionField : card.termField;
      const FieldPlace& other = swapped ? card.termField : card.definitionField;
      EXPECT_EQ(PlaceAt(source, cat.start).line, catLines[i]) << swapped;
      EXPECT_EQ(PlaceAt(source, other.start).line, otherLines[i]) << swapped;
    }
  }
}

TEST(KvtmlReaderTest, TitleNamesTheDeckUnlessItIsAFileName) {
  EXPECT_EQ(ReadFrom("k.kvtml", kTwoLanguages).deckName, "Kitchen words");
  std::string titled = kOneLanguage;
  // Puts a title that looks like a file name into a sample that has none. It differs from the name
  // the source is read under, so the ending alone must be enough to reject it.
  titled.insert(titled.find("<identifiers>"),
                "<information><title>words.kvtml</title></information>");
  EXPECT_EQ(ReadFrom("w.kvtml", titled).deckName, "");
}

TEST(KvtmlReaderTest, FoundByNameOrOpeningUnlessAFormatIsNamed) {
  struct Case {
    std::string name;
    std::string text;
    DeckRequest request;
    bool kvtml;
  };
  // In turn: the name decides whatever the text is, in capitals too; blanks before the XML
  // declaration do not hide it; a text that opens with some other tag and merely mentions kvtml is
  // not one; and a named format overrules both name and text, in either direction.
  const Case cases[] = {
      {"a.KVTML", "x\ty\n", {}, true},
      {"a.xml", "\n <?xml version=\"1.0\"?><kvtml>", {}, true},
      {"a.txt", "<b>bold</b>\tkvtml\n", {}, false},
      {"a.kvtml", "<kvtml>", {.format = Format::Tsv}, false},
      {"a.txt", "x\ty", {.format = Format::Kvtml}, true},
  };
  for (const Case& c : cases) {
    // Built directly, without DecodeSource, as only the name and the text are needed to decide.
    SourceText source{.name = c.name, .text = c.text};
    EXPECT_EQ(IsKvtmlSource(source, c.request), c.kvtml) << c.name;
  }
}

}  // namespace
}  // namespace topic_tool
