#include "topic_tool/writing/card_encoding.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"

namespace topic_tool {
namespace {

// A deck of several pieces: its texts, and the file another writer makes
// of them.
struct LargeDeck {
  std::vector<std::string> terms, definitions;
  Deck deck;
  std::string file;
};

LargeDeck MakeDeck(const std::string& termStart) {
  LargeDeck made;
  for (int i = 0; i < 24000; ++i) {
    made.terms.push_back(termStart + "term " + std::to_string(i));
    std::string definition = "the definition of " + std::to_string(i);
    while (definition.size() < 150) definition += ", and more words";
    made.definitions.push_back(definition);
  }
  std::vector<FieldForm> terms, definitions;
  for (std::size_t i = 0; i < made.terms.size(); ++i) {
    made.deck.cards.push_back(
        {.term = made.terms[i], .definition = made.definitions[i]});
    terms.push_back(FormOf(made.terms[i]));
    definitions.push_back(FormOf(made.definitions[i]));
  }
  made.file = TopicFileBytes(!termStart.empty(), terms, definitions);
  return made;
}

// The topic file in memory, as the import's temporary file is on disk.
// The byte at `flip` goes wrong as it is written; `spoil` changes the file
// after the last write. Pieces are read back on threads of their own while
// later ones are written, so the file is only touched under `lock`.
struct MemorySink {
  std::string file;
  std::mutex lock;
  std::size_t flip = std::string::npos;
  std::function<void(std::string&)> spoil = [](std::string&) {};
  PieceSink sink{
      .write =
          [this](std::string_view piece) {
            std::lock_guard<std::mutex> held(lock);
            std::size_t from = file.size();
            file += piece;
            if (flip >= from && flip < file.size()) file[flip] ^= 1;
            return true;
          },
      .restart =
          [this] {
            std::lock_guard<std::mutex> held(lock);
            file.clear();
            return true;
          },
      .read =
          [this](std::uint64_t at, std::size_t size, std::string& bytes) {
            // As the file holds them now.
            std::lock_guard<std::mutex> guard(lock);
            bytes = at <= file.size() ? file.substr(at, size) : "";
            return true;
          },
      .finish =
          [this] {
            std::lock_guard<std::mutex> held(lock);
            spoil(file);
          }};
};

TEST(EncodeDeck, PiecesReadBackAsTheCardsWhereverTheyStart) {
  struct {
    const char* name;
    std::string termStart;  // every piece of UTF-8 then starts on the mark
    Encoding encoding;
  } cases[] = {
      {"code page 437", "", Encoding::Auto},
      {"UTF-8, terms starting with U+FEFF", "\xEF\xBB\xBF", Encoding::Utf8},
  };
  for (const auto& c : cases) {
    LargeDeck made = MakeDeck(c.termStart);
    MemorySink memory;
    EncodedDeck encoded;
    Diagnostics diagnostics;
    ASSERT_TRUE(EncodeDeck(made.deck, SourceText{}, c.encoding, encoded,
                           diagnostics, &memory.sink))
        << c.name;
    EXPECT_GT(memory.file.size(), 3 * kPieceBytes) << c.name;
    EXPECT_EQ(memory.file, made.file) << c.name;
    EXPECT_TRUE(encoded.readBack) << c.name;
    EXPECT_TRUE(diagnostics.messages.empty()) << c.name;

    // Without a sink, and read back from a file whole.
    EncodedDeck whole;
    ASSERT_TRUE(
        EncodeDeck(made.deck, SourceText{}, c.encoding, whole, diagnostics));
    EXPECT_EQ(whole.bytes, made.file) << c.name;
    testing_fakes::TempFolder folder;
    folder.Write("T.DAT", whole.bytes);
    EXPECT_TRUE(ReadsBackAs(folder.Path() + "/T.DAT", "T.DAT", whole))
        << c.name;
    std::string spoilt = whole.bytes;
    spoilt[spoilt.size() - 5] ^= 1;
    folder.Write("T.DAT", spoilt);
    EXPECT_FALSE(ReadsBackAs(folder.Path() + "/T.DAT", "T.DAT", whole))
        << c.name;

    // Through a sink that cannot be read back as it is written: the file
    // is checked whole against the digests of the bytes that are gone.
    MemorySink blind;
    blind.sink.read = nullptr;
    EncodedDeck sunk;
    ASSERT_TRUE(EncodeDeck(made.deck, SourceText{}, c.encoding, sunk,
                           diagnostics, &blind.sink));
    EXPECT_FALSE(sunk.readBack) << c.name;
    folder.Write("T.DAT", blind.file);
    EXPECT_TRUE(ReadsBackAs(folder.Path() + "/T.DAT", "T.DAT", sunk)) << c.name;
    folder.Write("T.DAT", spoilt);
    EXPECT_FALSE(ReadsBackAs(folder.Path() + "/T.DAT", "T.DAT", sunk))
        << c.name;
  }
}

TEST(EncodeDeck, AWrongByteAnywhereInTheWrittenPiecesIsFound) {
  LargeDeck made = MakeDeck("");
  std::size_t none = std::string::npos;
  auto unspoilt = [](std::string&) {};
  struct {
    const char* name;
    std::size_t flip;
    std::function<void(std::string&)> spoil;
  } cases[] = {
      {"in the count", 0, unspoilt},
      {"in a middle piece", made.file.size() / 2, unspoilt},
      {"in the last text", made.file.size() - 3, unspoilt},
      {"a byte after the last card", none,
       [](std::string& file) { file += 'x'; }},
      {"the last line end gone", none,
       [](std::string& file) { file.pop_back(); }},
  };
  for (const auto& c : cases) {
    MemorySink memory;
    memory.flip = c.flip;
    memory.spoil = c.spoil;
    EncodedDeck encoded;
    Diagnostics diagnostics;
    ASSERT_TRUE(EncodeDeck(made.deck, SourceText{}, Encoding::Auto, encoded,
                           diagnostics, &memory.sink))
        << c.name;
    EXPECT_FALSE(encoded.readBack) << c.name;
  }
}

}  // namespace
}  // namespace topic_tool
