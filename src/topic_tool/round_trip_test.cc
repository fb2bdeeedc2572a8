// Export then import gives back the same texts, and an import gives the
// program exactly the texts of the deck: on every example topic and on
// random topics and decks full of the bytes the field syntax gives a role.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "testing/topic_texts.h"
#include "text/code_page_text.h"
#include "text/unicode_text.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

// Texts as characters, whichever encoding their topic has.
std::vector<std::u32string> Characters(const testing_fakes::TopicTexts& topic) {
  std::vector<std::u32string> texts;
  for (std::size_t i = 0; i < topic.terms.size(); ++i) {
    for (const std::string* text : {&topic.terms[i], &topic.definitions[i]}) {
      int replaced = 0;
      texts.push_back(topic.utf8 ? text::DecodeUtf8Lossy(*text, replaced)
                                 : text::DecodeUtf8Lossy(
                                       text::Utf8OfCodePage(*text), replaced));
    }
  }
  return texts;
}

// Exports `fileName` from the current folder and imports the result into
// `into` with `options`; returns the new topic as the program reads it.
testing_fakes::TopicTexts ExportThenImport(
    const std::string& fileName, const char* format,
    const testing_fakes::TempFolder& into,
    const std::vector<std::string>& options) {
  ToolRun exported =
      RunTopicTool({"export", fileName, "--format", format, "--exact"});
  EXPECT_EQ(exported.status, 0) << fileName << exported.err;
  std::string deck = into.Path() + "/deck." + format;
  into.Write("deck." + std::string(format), exported.out);
  testing_fakes::InFolder in(into.Path());
  // The first import makes BACK.DAT; later ones replace that topic.
  bool listed = !FileBytes(into.Path() + "/DATLOC.DAT").empty();
  std::vector<std::string> words = {
      "import", deck, listed ? "--replace" : "--file", "BACK.DAT"};
  words.insert(words.end(), options.begin(), options.end());
  ToolRun imported = RunTopicTool(words);
  EXPECT_EQ(imported.status, 0) << fileName << imported.err;
  return testing_fakes::ReadTopicNamed("BACK.DAT");
}

TEST(RoundTrip, EveryExampleTopic) {
  testing_fakes::InFolder in(QUILLORY_SOURCE_DIR "/examples");
  DataFileText list =
      testing_fakes::ReadTopicList(FileBytes("DATLOC.DAT"), "DATLOC.DAT");
  ASSERT_GE(list.seconds.size(), 4u);
  for (const PlacedText& placed : list.seconds) {
    std::string record(placed.Text());
    testing_fakes::TopicTexts original = testing_fakes::ReadTopicNamed(record);
    for (const char* format : {"tsv", "csv"}) {
      testing_fakes::TempFolder into;
      testing_fakes::TopicTexts back =
          ExportThenImport(record, format, into, {});
      EXPECT_EQ(back.utf8, original.utf8) << record;
      EXPECT_EQ(back.terms, original.terms) << record << " " << format;
      EXPECT_EQ(back.definitions, original.definitions)
          << record << " " << format;
    }
  }
}

// Bytes with a role in the field syntax, and some without.
const std::string kCodePageBytes[] = {" ",    "  ",   "\t",
                                      "\r",   "\n",   "\r\n",
                                      ",",    "\"",   std::string(1, '\0'),
                                      "\x1A", "\x07", "\x0C",
                                      "\x1B", "\x01", "\x7F",
                                      "\x82", "\xE1", "\xFF",
                                      "a",    "Z",    "9",
                                      "word", "'",    ";",
                                      "#",    "<b>",  "&amp;"};
const std::string kUtf8Pieces[] = {
    " ", "\t", "\r\n", "\n", ",",          "\"",     "a", "é",   "ł",
    "“", "…",  "中",   "Ж",  "\U0001F600", "\u0301", "•", "\x07"};

bool ProgramReads(const std::string& fileName,
                  testing_fakes::TopicTexts& topic) {
  topic = testing_fakes::ReadTopicNamed(fileName);
  return !topic.failure;
}

// A topic file as someone might write it by hand: every field quoted or
// not, commas or line ends between them, blanks around them.
std::string RandomTopic(std::mt19937& random, bool utf8, int cards) {
  auto pick = [&](int n) { return static_cast<int>(random() % n); };
  std::string bytes = utf8 ? "\xEF\xBB\xBF" : "";
  bytes += std::to_string(cards) + "\r\n";
  for (int field = 0; field < 2 * cards; ++field) {
    std::string text;
    for (int n = pick(6); n > 0; --n) {
      text += utf8 ? kUtf8Pieces[pick(std::size(kUtf8Pieces))]
                   : kCodePageBytes[pick(std::size(kCodePageBytes))];
    }
    // A text with no end mark, so that the topic stays readable.
    std::erase(text, '\x1A');
    bool quote = pick(2) == 0;
    if (quote) std::erase(text, '"');
    if (pick(4) == 0) bytes += "  ";
    bytes += quote ? "\"" + text + "\"" : text;
    bytes += pick(3) == 0 ? "," : "\r\n";
  }
  return bytes + "\r\n" + std::string(2 * cards, ',');
}

TEST(RoundTrip, RandomTopicsExportAndImportBack) {
  std::mt19937 random(20261224);
  testing_fakes::TempFolder topics;
  testing_fakes::InFolder in(topics.Path());
  int readable = 0;
  for (int round = 0; round < 150; ++round) {
    bool utf8 = round % 3 == 0;
    topics.Write("T.DAT", RandomTopic(random, utf8, 1 + round % 7));
    testing_fakes::TopicTexts original;
    if (!ProgramReads("T.DAT", original))
      continue;  // not a topic the program reads
    ++readable;
    const char* format = round % 2 ? "tsv" : "csv";
    testing_fakes::TempFolder into;
    testing_fakes::TopicTexts back =
        ExportThenImport("T.DAT", format, into, {});
    EXPECT_EQ(Characters(back), Characters(original)) << round;
    if (!utf8) {
      EXPECT_EQ(back.terms, original.terms) << round;
    }
    if (utf8) {
      testing_fakes::TopicTexts same =
          ExportThenImport("T.DAT", format, into, {"--encoding", "utf8"});
      EXPECT_EQ(same.terms, original.terms) << round;
      EXPECT_EQ(same.definitions, original.definitions) << round;
    }
  }
  EXPECT_GT(readable, 120);
}

// A CSV source in its most quoted form, each text in quotation marks with
// its own doubled.
std::string QuotedCsv(const std::vector<std::u32string>& texts, bool exact) {
  std::string csv = exact ? "#quillory-topic export\r\n" : "";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    csv += '"';
    for (char32_t c : texts[i]) {
      if (c == U'"') csv += '"';
      text::AppendUtf8(csv, c);
    }
    csv += i % 2 ? "\"\r\n" : "\",";
  }
  return csv;
}

TEST(RoundTrip, RandomDecksReachTheProgramAsTheyRead) {
  std::mt19937 random(4242);
  const std::u32string kPieces[] = {
      U" ",      U"\t", U"\r\n", U"\n",
      U"\r",     U",",  U"\"",   std::u32string(1, 0),
      U"\x1A",   U"a",  U"é",    U"ł",
      U"“",      U"中", U"☺",    U"\x07",
      U"\u00A0", U"'"};
  for (int round = 0; round < 150; ++round) {
    std::vector<std::u32string> texts;
    for (int i = 0; i < 8; ++i) {
      std::u32string text = U"x";  // no empty card, which exact mode keeps
      for (int n = random() % 6; n > 0; --n)
        text += kPieces[random() % std::size(kPieces)];
      texts.push_back(text);
    }
    testing_fakes::TempFolder folder;
    testing_fakes::InFolder in(folder.Path());
    folder.Write("deck.csv", QuotedCsv(texts, true));
    ToolRun run = RunTopicTool({"import", "deck.csv", "--name", "Random"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::u32string> read =
        Characters(testing_fakes::ReadTopicNamed("RANDOM.DAT"));
    ASSERT_EQ(read.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // NUL and the end mark cannot stand in a data file; a text that must
      // be quoted cannot hold a quotation mark. Both are reported.
      std::u32string want = texts[i];
      std::erase(want, char32_t{0});
      std::erase(want, char32_t{0x1A});
      if (read[i] != want) {
        std::replace(want.begin(), want.end(), U'"', U'\'');
        EXPECT_NE(run.err.find("quotation marks become apostrophes"),
                  std::string::npos);
      }
      EXPECT_EQ(read[i], want) << round << " " << i;
    }
    if (run.err.empty()) {
      EXPECT_EQ(Characters(testing_fakes::ReadTopicNamed("RANDOM.DAT")), texts);
    }
  }
}

}  // namespace
}  // namespace topic_tool
