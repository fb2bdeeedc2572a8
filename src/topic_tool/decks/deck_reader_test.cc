/*
 * Feeds literal and generated decks through decoding and reading, then compares the cards, the
 * deck's settings and the exact message text with what is expected. ReadFrom is the path the tests
 * share: it chains DecodeSource and ReadDeck and flattens their results into plain strings, which
 * a Read carries back. A table covers the formats, one deck per case. The tests after it build
 * larger decks row by row and grow the expected cards in the same loop, so that deck and
 * expectation cannot drift apart.
 */
#include "topic_tool/decks/deck_reader.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "text/unicode_text.h"

namespace topic_tool {
namespace {

using Cards = std::vector<std::pair<std::string, std::string>>;

// What came out of one reading. `cards` repeats the deck's cards as pairs of strings, which
// EXPECT_EQ can compare and print whole.
struct Read {
  bool ok = false;
  Deck deck;
  Cards cards;
  std::string messages;  // one line each
};

// Decodes and reads `bytes` as a source called `name`. The name matters twice: its extension takes
// part in choosing the format, and it stands at the start of the expected message lines.
Read ReadFrom(const std::string& name, const std::string& bytes,
              DeckRequest request = {}) {
  Read read;
  Diagnostics diagnostics;
  SourceText source;
  source.name = name;
  // The && stops at a failed decoding: ReadDeck is then not run, the deck stays as constructed and
  // the messages are those of DecodeSource alone.
  read.ok = DecodeSource(bytes, source, diagnostics) &&
            ReadDeck(source, request, read.deck, diagnostics);
  // Copied into strings of their own while `source` is still alive: the reader's field values are
  // views into its text or a store, and `source` ends with this function.
  for (const Card& card : read.deck.cards)
    read.cards.emplace_back(card.term, card.definition);
  // The messages keep the order in which the diagnostics hold them, so a comparison with the whole
  // string checks their order as well as their wording.
  for (const Message& message : diagnostics.messages)
    read.messages += MessageLine(message) + "\n";
  return read;
}

// Filled by designated initializers, which must follow the order of these members. `request` and
// `messages` have initializers of their own, so a case may leave them out.
struct DeckCase {
  const char* what;
  std::string name;
  // A std::string rather than a char pointer, because the UTF-16 case holds zero bytes. It passes
  // its length, 10 (a mark of 2 bytes and 4 units of 2); without that the text would stop at the
  // first zero, after 3 bytes.
  std::string bytes;
  DeckRequest request{};
  Format format;
  Cards cards;
  // Left empty, it demands that the reading says nothing at all.
  std::string messages{};
};

const DeckCase kCases[] = {
    {.what = "tab-separated, LF",
     .name = "d.txt",
     .bytes = "hola\thello\nadiós\tgoodbye\n",
     .format = Format::Tsv,
     .cards = {{"hola", "hello"}, {"adiós", "goodbye"}}},
    {.what = "CR LF, a byte-order mark, no final line end",
     .name = "d.txt",
     .bytes = "\xEF\xBB\xBFhola\thello\r\nadiós\tgoodbye",
     .format = Format::Tsv,
     .cards = {{"hola", "hello"}, {"adiós", "goodbye"}}},
    {.what = "lone CR line ends (old Mac exports)",
     .name = "d.txt",
     .bytes = "a\tb\rc\td\r",
     .format = Format::Tsv,
     .cards = {{"a", "b"}, {"c", "d"}}},
    {.what = "empty lines and blank rows are skipped without a word",
     .name = "d.txt",
     .bytes = "\n\na\tb\n\n\t\nc\td\n\n",
     .format = Format::Tsv,
     .cards = {{"a", "b"}, {"c", "d"}}},
    {.what = "one-column rows are left out, and said so",
     .name = "d.txt",
     .bytes = "a\tb\nlonely\n\tdefinition only\nc\td\n",
     .format = Format::Tsv,
     .cards = {{"a", "b"}, {"c", "d"}},
     .messages = "d.txt:2:1: warning: a term without a definition; the row is "
                 "left out\n"
                 "d.txt:3:1: warning: a definition without a term; the row is "
                 "left out\n"},
    {.what = "more columns: left out, one note",
     .name = "d.txt",
     .bytes = "a\tb\nc\td\textra\tmore\ne\tf\tx\n",
     .format = Format::Tsv,
     .cards = {{"a", "b"}, {"c", "d"}, {"e", "f"}},
     .messages =
         "d.txt:2:1: note: the columns after the term and definition are left "
         "out (the first of them here)\n"},
    {.what = "blanks trimmed at the ends, runs inside kept",
     .name = "d.txt",
     .bytes = "  a  b  \t   wide   gap \n",
     .format = Format::Tsv,
     .cards = {{"a  b", "wide   gap"}}},
    {.what =
         "a spreadsheet's quoted tab-separated cell: TAB, line break, quotes",
     .name = "d.tsv",
     .bytes = "\"two\nlines\"\t\"He said \"\"hi\"\"\tthen\"\nx\ty\n",
     .format = Format::Tsv,
     .cards = {{"two lines", "He said \"hi\"\tthen"}, {"x", "y"}}},
    {.what =
         "Quizlet: a quotation mark that is not a spreadsheet's quote stays",
     .name = "d.txt",
     .bytes = "\"Hola\" means hello\tgreeting\nsay \"hi\"\t\"a\" b\n",
     .format = Format::Tsv,
     .cards = {{"\"Hola\" means hello", "greeting"},
               {"say \"hi\"", "\"a\" b"}}},
    {.what = "a header row is found by its words",
     .name = "d.txt",
     .bytes = "Term\tDefinition\nperro\tdog\n",
     .format = Format::Tsv,
     .cards = {{"perro", "dog"}},
     .messages = "d.txt:1:1: note: taken as a header row, not as a card\n"},
    {.what = "--header names one",
     .name = "d.txt",
     .bytes = "Spanish\tEnglish\nperro\tdog\n",
     .request = {.header = true},
     .format = Format::Tsv,
     .cards = {{"perro", "dog"}}},
    {.what = "--swap",
     .name = "d.txt",
     .bytes = "perro\tdog\n",
     .request = {.swap = true},
     .format = Format::Tsv,
     .cards = {{"dog", "perro"}}},
    {.what = "CSV: commas, doubled quotes and line breaks inside quotes",
     .name = "d.csv",
     .bytes = "Paris,\"The capital of France, on the Seine\"\r\n"
              "Quote,\"He said \"\"no\"\"\"\r\n"
              "Multi,\"first line\r\nsecond line\nthird\"\r\n",
     .format = Format::Csv,
     .cards = {{"Paris", "The capital of France, on the Seine"},
               {"Quote", "He said \"no\""},
               {"Multi", "first line second line third"}}},
    {.what = "CSV found by its commas, with a header row",
     .name = "d.txt",
     .bytes = "word,meaning\ncat,\"a small, furry animal\"\n",
     .format = Format::Csv,
     .cards = {{"cat", "a small, furry animal"}},
     .messages = "d.txt:1:1: note: taken as a header row, not as a card\n"},
    {.what =
         "CSV with semicolons, as spreadsheets with a decimal comma write it",
     .name = "d.csv",
     .bytes = "e;\"2,71828; about\"\npi;3,14159\n",
     .format = Format::Csv,
     .cards = {{"e", "2,71828; about"}, {"pi", "3,14159"}}},
    {.what = "CSV written by hand: blanks before a quote",
     .name = "d.csv",
     .bytes = "a, \"b, c\"\n",
     .format = Format::Csv,
     .cards = {{"a", "b, c"}}},
    {.what = "CSV: text after a closing quote is an error at its place",
     .name = "d.csv",
     .bytes = "a,b\nc,\"d\"e\n",
     .format = Format::Csv,
     .cards = {{"a", "b"}, {"c", "de"}},
     .messages =
         "d.csv:2:6: error: text after the closing quotation mark; a quotation "
         "mark inside a quoted field is written twice (\"\")\n"},
    {.what = "CSV: an unclosed quote is an error where it opens",
     .name = "d.csv",
     .bytes = "a,b\nc,\"d\ne,f\n",
     .format = Format::Csv,
     .cards = {{"a", "b"}, {"c", "d e,f"}},
     .messages = "d.csv:2:3: error: this quotation mark is never closed\n"},
    {.what = "Anki: header lines, HTML, tags column",
     .name = "notes.txt",
     .bytes =
         "#separator:tab\n#html:true\n#tags column:3\n"
         "<b>chat</b>\tcat&nbsp;&amp; kitten<br>(informal)\tfrench animals\n"
         "\"<div>un \"\"mot\"\"</div>\"\t<div>a</div><div>word</div>\t\n"
         "son\t[sound:son.mp3]a sound &lt;noise&gt; &eacute;&#233;\t\n",
     .format = Format::Anki,
     .cards = {{"chat", "cat & kitten (informal)"},
               {"un \"mot\"", "a word"},
               {"son", "a sound <noise> éé"}}},
    {.what = "Anki: a style or script never closed hides the rest of its text",
     .name = "notes.txt",
     .bytes = "#separator:tab\n#html:true\n"
              "a<script>x\tb<style>y\n"
              "c<style>z</style\td\n",
     .format = Format::Anki,
     .cards = {{"a", "b"}, {"c", "d"}}},
    {.what = "Anki: guid, note type and deck columns, comma separator, no HTML",
     .name = "notes.txt",
     .bytes =
         "#separator:Comma\n#html:false\n#guid column:1\n#notetype column:2\n"
         "#deck column:3\n#deck:Spanish::Verbs\n"
         "abc123,Basic,Spanish,<i>ser</i>,to be\n",
     .format = Format::Anki,
     .cards = {{"<i>ser</i>", "to be"}}},
    {.what = "an Anki header line with a value Anki does not write",
     .name = "notes.txt",
     .bytes = "#separator:tab\n#html:maybe\na\tb\n",
     .format = Format::Anki,
     .cards = {{"a", "b"}},
     .messages =
         "notes.txt:2:1: error: this Anki header line has a value Anki does "
         "not write\n"},
    {.what = "a card that starts with # is no header",
     .name = "d.txt",
     .bytes = "#define\ta macro\n",
     .format = Format::Tsv,
     .cards = {{"#define", "a macro"}}},
    {.what = "UTF-16 with its mark (a spreadsheet's \"Unicode text\")",
     .name = "d.txt",
     .bytes = std::string("\xFF\xFE"
                          "a\0\t\0\xE9\0\n\0",
                          10),
     .format = Format::Tsv,
     .cards = {{"a", "é"}}},
    {.what = "an export is taken exactly: blanks, line breaks, header words",
     .name = "d.tsv",
     .bytes =
         "#quillory-topic export\nterm\tdefinition\n \"x\" \t\"a\r\nb\"\n\t\n",
     .format = Format::Tsv,
     .cards = {{"term", "definition"}, {" \"x\" ", "a\r\nb"}, {"", ""}}},
};

TEST(ReadDeck, SourcesOfEachFormat) {
  for (const DeckCase& c : kCases) {
    Read read = ReadFrom(c.name, c.bytes, c.request);
    EXPECT_EQ(read.deck.format, c.format) << c.what;
    EXPECT_EQ(read.cards, c.cards) << c.what;
    EXPECT_EQ(read.messages, c.messages) << c.what;
    // Success is derived from the expected text: a case fails to read exactly when its messages
    // contain "error". A note or warning with that word in it would turn the expectation round, so
    // a new case must avoid it.
    EXPECT_EQ(read.ok, c.messages.find("error") == std::string::npos) << c.what;
  }
}

TEST(ReadDeck, AnkiDeckNameAndHtmlFlag) {
  Read read =
      ReadFrom("n.txt", "#separator:tab\n#html:true\n#deck:Verbs\na\tb\n");
  EXPECT_TRUE(read.deck.html);
  EXPECT_EQ(read.deck.deckName, "Verbs");
  // Without an #html line the flag must stay false, even though another header line is there.
  EXPECT_FALSE(ReadFrom("n.txt", "#separator:tab\na\tb\n").deck.html);
}

// Between them the cases fix an order of precedence: a .csv or .tsv extension decides against the
// content; under .txt an Anki header line comes before the TAB below it, a TAB outside quotes
// before a comma, and a single column falls back to Tsv.
TEST(ReadDeck, FormatFoundFromTheSource) {
  struct {
    const char* name;
    const char* bytes;
    Format want;
  } cases[] = {
      {"a.csv", "x\ty\n", Format::Csv},  // the extension wins over the TAB
      {"a.tsv", "x,y\n", Format::Tsv},
      {"a.txt", "#html:false\nx\ty\n", Format::Anki},
      {"a.txt", "x\ty,z\n", Format::Tsv},
      {"a.txt", "\"x\ty\",z\n", Format::Csv},  // the TAB is inside quotes
      {"a.txt", "\n\nx,y\n", Format::Csv},
      {"a.txt", "one column\n", Format::Tsv},
  };
  for (const auto& c : cases) {
    // Nothing but the format is compared, since some sources make poor decks: `x,y` read as Tsv is
    // one column and gives no card.
    EXPECT_EQ(ReadFrom(c.name, c.bytes).deck.format, c.want)
        << c.name << " " << c.bytes;
  }
}

// A deck of thousands of rows is made into cards in runs at once: the
// cards and messages are still those of one pass in order, and the note on
// more columns is made once, at the first row that has them.
TEST(ReadDeck, ALargeDeckReadsAsInOnePass) {
  std::string bytes;
  Cards want;
  // Counted from 1, one line per row, so `row` is also the line number in the messages.
  for (int row = 1; row <= 20000; ++row) {
    std::string n = std::to_string(row);
    // The TAB is there but nothing follows it: an empty second field is warned about like a
    // missing one.
    if (row == 5000 || row == 15000) {
      bytes += "t" + n + "\t\n";
    } else if (row == 9000) {
      // The card is made from the marked text: its place in the term becomes [...] and "Seine" the
      // definition, while the second column does not reach the card.
      bytes += "{{c1::Seine}} river\tgeography\n";
      want.emplace_back("[...] river", "Seine");
    } else {
      // Two rows with a third column, but one note expected, at 12000. A note for row 18000 as
      // well would mean that runs of rows were judged apart.
      bool more = row == 12000 || row == 18000;
      bytes += "t" + n + "\td" + n + (more ? "\textra\n" : "\n");
      want.emplace_back("t" + n, "d" + n);
    }
  }
  Read read = ReadFrom("big.tsv", bytes);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.cards, want);
  // In order of rows, so the note stands between the two warnings instead of being grouped by
  // kind.
  EXPECT_EQ(read.messages,
            "big.tsv:5000:1: warning: a term without a definition; the row "
            "is left out\n"
            "big.tsv:12000:1: note: the columns after the term and definition "
            "are left out (the first of them here)\n"
            "big.tsv:15000:1: warning: a term without a definition; the row "
            "is left out\n");
}

// The header rules read the first rows ahead, as far as they look (50
// cells: up to row 27 here); the rows after them are read one at a time.
// The cards and messages run on across the join, without a row lost or
// taken twice, whether the source ends before it, at it or after it.
TEST(ReadDeck, RowsReadAheadAndThoseAfterThemJoin) {
  // Two-column rows count two cells each, and row 10 has one column and counts none. Rows 2 to 9
  // and 11 to 27 make 25 rows, or 50 cells, where the reading ahead stops. With 20 or 27 rows the
  // source ends first (34 and 48 cells); with 28 the last row is the first one past the join; with
  // 60 there are 33 past it.
  for (int rows : {20, 27, 28, 60}) {
    std::string bytes = "Hund\tDog\n";
    // "Hund" and "Dog" are not among the known header words, so the row is warned about but
    // remains a card.
    Cards want{{"Hund", "Dog"}};
    std::string messages =
        "words.tsv:1:1: warning: this first row looks unlike the rest (each "
        "of its cells starts with a capital, as headers do); if it names the "
        "columns, import again with --header\n";
    for (int row = 2; row <= rows; ++row) {
      std::string n = std::to_string(row);
      // The last row has one column too, so its warning shows that the end of the source was
      // reached, on whichever side of the join it falls.
      if (row == 10 || row == rows) {
        bytes += "lonely" + n + "\n";
        messages += "words.tsv:" + n +
                    ":1: warning: a term without a definition; the row is "
                    "left out\n";
      } else {
        bytes += "t" + n + "\td" + n + "\n";
        want.emplace_back("t" + n, "d" + n);
      }
    }
    Read read = ReadFrom("words.tsv", bytes);
    EXPECT_TRUE(read.ok) << rows;
    EXPECT_EQ(read.cards, want) << rows;
    EXPECT_EQ(read.messages, messages) << rows;
  }
}

TEST(DecodeSource, BytesThatAreNotUtf8AreAnErrorAtTheirPlace) {
  Read read = ReadFrom("d.csv", "a,b\ncaf\xE9,coffee\n");
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(
      read.messages,
      "d.csv:2:4: error: byte E9 is not UTF-8 here; save the deck as UTF-8 "
      "(a spreadsheet's \"CSV UTF-8\" or \"Unicode text\")\n");
}

}  // namespace
}  // namespace topic_tool
