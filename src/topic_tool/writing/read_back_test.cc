// A topic file handed on a piece at a time is the field writer's bytes of
// its cards and reads back as them with the program's reader; a wrong count
// or a file cut short is found by the reader, and a wrong byte anywhere in
// a piece on the disk as the piece is read back.
#include "topic_tool/writing/read_back.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "topic_tool/writing/atomic_file.h"

namespace topic_tool {
namespace {

// The texts stand beside the deck made of them, index i being the same card in all three, so a
// test can work out the expected file without going through EncodeDeck.
struct MadeDeck {
  std::vector<std::string> terms, definitions;
  Deck deck;
};

// Gives 3000 cards of about 165 bytes each in code page 437, some 490,000 in all against a
// kPieceBytes of 131,072, so a sink gets several pieces. The é takes two bytes in UTF-8 and one in
// code page 437, so places differ between the encodings.
MadeDeck MakeDeck(const std::string& termStart,
                  const std::string& lastDefinition = "") {
  MadeDeck made;
  for (int i = 0; i < 3000; ++i) {
    made.terms.push_back(termStart + "term " + std::to_string(i));
    std::string definition = "the définition of " + std::to_string(i);
    while (definition.size() < 150) definition += ", and more words";
    made.definitions.push_back(definition);
  }
  // Added to the last card only, so a character that forces UTF-8 turns up after earlier pieces
  // have gone to the sink.
  made.definitions.back() += lastDefinition;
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
    std::string lastDefinition;
  } cases[] = {
      {"code page 437", "", Encoding::Auto, ""},
      {"UTF-8, terms starting with U+FEFF", "\xEF\xBB\xBF", Encoding::Utf8, ""},
      // The pieces of code page 437 handed on are taken back.
      {"UTF-8 for the last character", "", Encoding::Auto, " \xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    MadeDeck made = MakeDeck(c.termStart, c.lastDefinition);
    EncodedDeck encoded;
    Diagnostics diagnostics;
    std::string bytes;
    // Not reset by `restart`, so it also counts pieces that were taken back.
    int pieces = 0;
    ByteSink sink{.append =
                      [&](std::string_view piece) {
                        bytes += piece;
                        ++pieces;
                        return true;
                      },
                  .restart =
                      [&] {
                        // Without this the code page 437 pieces would stay in front of the UTF-8
                        // file.
                        bytes.clear();
                        return true;
                      }};
    ASSERT_TRUE(EncodeDeck(made.deck, SourceText{}, c.encoding, encoded,
                           diagnostics, &sink))
        << c.name;
    EXPECT_GT(pieces, 1) << c.name;
    EXPECT_EQ(encoded.utf8,
              c.encoding == Encoding::Utf8 || !c.lastDefinition.empty())
        << c.name;
    // The bytes are those the field writer makes of the texts.
    std::vector<FieldForm> terms, definitions;
    for (std::size_t i = 0; i < made.terms.size(); ++i) {
      // é has an exact code page 437 form, so EncodeLoneText gives the same bytes as the automatic
      // choice, with nothing transliterated.
      terms.push_back(FormOf(
          encoded.utf8
              ? made.terms[i]
              : EncodeLoneText(made.terms[i], false, "", "", diagnostics)));
      definitions.push_back(
          FormOf(encoded.utf8 ? made.definitions[i]
                              : EncodeLoneText(made.definitions[i], false, "",
                                               "", diagnostics)));
    }
    EXPECT_EQ(bytes, TopicFileBytes(encoded.utf8, terms, definitions))
        << c.name;
    EXPECT_TRUE(ReadsBackAs(bytes, "T.DAT", encoded)) << c.name;
    // The count comes before every text, so the first match is the count field.
    std::size_t count = bytes.find("3000");
    ASSERT_NE(count, std::string::npos);
    // Tries "x000" and "300x". Only the count is spoilt here: ReadsBackAs takes the expected texts
    // from the bytes it is given, so a changed letter inside a text would match itself.
    for (std::size_t at : {count, count + 3}) {
      std::string spoilt = bytes;
      spoilt[at] = 'x';
      EXPECT_FALSE(ReadsBackAs(spoilt, "T.DAT", encoded))
          << c.name << " at " << at;
    }
    // The count still says 3000, but the spans of the later cards lie past the end.
    EXPECT_FALSE(
        ReadsBackAs(bytes.substr(0, bytes.size() / 2), "T.DAT", encoded))
        << c.name;
  }
}

TEST(EndHolds, AWrongByteOfAPieceOnTheDisk) {
  testing_fakes::TempFolder folder;
  MadeDeck made = MakeDeck("");
  EncodedDeck encoded;
  Diagnostics diagnostics;
  ASSERT_TRUE(EncodeDeck(made.deck, SourceText{}, Encoding::Auto, encoded,
                         diagnostics));
  // Both views point into encoded.bytes, which must stay unchanged while they are used.
  std::string_view first = std::string_view(encoded.bytes).substr(0, 1000);
  std::string_view piece = std::string_view(encoded.bytes).substr(1000);
  PendingFile pending;
  std::string error;
  ASSERT_TRUE(StartPending(WriteGuard{}, WriteRole::TopicFile,
                           folder.Path() + "/T.DAT", pending, &error))
      << error;
  ASSERT_TRUE(AppendPending(pending, first, &error)) << error;
  ASSERT_TRUE(AppendPending(pending, piece, &error)) << error;
  std::vector<char> room;
  EXPECT_TRUE(EndHolds(pending, piece, room));
  // A second descriptor without O_TRUNC changes single bytes in place and leaves the rest of the
  // file as written.
  int fd = open(pending.temporary.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The first byte, a middle one, the "d" of the last "words", and the final LF.
  for (std::size_t at :
       {std::size_t{0}, piece.size() / 2, piece.size() - 5, piece.size() - 1}) {
    // Differs from the byte there even when that is already an x.
    char wrong = piece[at] == 'x' ? 'y' : 'x';
    // The piece starts after the first 1000 bytes, so its byte 0 is at 1000 in the file.
    auto place = static_cast<off_t>(first.size() + at);
    ASSERT_EQ(pwrite(fd, &wrong, 1, place), 1);
    EXPECT_FALSE(EndHolds(pending, piece, room)) << "at " << at;
    // Put back so that each round has just one wrong byte and the last check finds the piece
    // whole.
    ASSERT_EQ(pwrite(fd, &piece[at], 1, place), 1);
  }
  close(fd);
  EXPECT_TRUE(EndHolds(pending, piece, room));
}

}  // namespace
}  // namespace topic_tool
