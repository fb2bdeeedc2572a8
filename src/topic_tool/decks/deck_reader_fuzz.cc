// A libFuzzer target for the deck reader and the topic writer. Input: one
// byte whose low two bits pick the format (tab-separated, CSV, Anki, or found
// from the text) and whose third bit names a header row, then the deck's
// bytes. Any broken rule aborts:
// - every field lies inside the text, in order;
// - the cards, exported and imported again, are the same cards;
// - written as a topic file, in UTF-8 and in the encoding chosen for them,
//   they read back through the program's field reader as exactly the texts
//   written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/unicode_text.h"
#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/export_verb.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/card_encoding.h"
#include "topic_tool/writing/field_writer.h"
#include "topics/data_file.h"
#include "topics/data_format.h"

#ifndef QUILLORY_DECK_FUZZ_ENTRY
#define QUILLORY_DECK_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using topic_tool::Format;

void Require(bool rule) {
  if (!rule) std::abort();
}

void CheckPlaces(const topic_tool::SourceText& source,
                 const topic_tool::Deck& deck) {
  for (const topic_tool::Card& card : deck.cards) {
    for (const topic_tool::FieldPlace& place :
         {card.termField, card.definitionField}) {
      Require(!place.Known() ||
              (place.start <= place.end && place.end <= source.text.size()));
    }
  }
}

void CheckExportRoundTrip(const topic_tool::Deck& deck, Format format) {
  std::vector<std::string> terms, definitions;
  for (const topic_tool::Card& card : deck.cards) {
    terms.emplace_back(card.term);
    definitions.emplace_back(card.definition);
  }
  topic_tool::Diagnostics diagnostics;
  topic_tool::SourceText again{.name = "again"};
  Require(topic_tool::DecodeSource(
      topic_tool::ExportText(format, terms, definitions, true), again,
      diagnostics));
  topic_tool::Deck back;
  Require(topic_tool::ReadDeck(again, {.format = format}, back, diagnostics));
  Require(back.exact && back.cards.size() == deck.cards.size());
  for (std::size_t i = 0; i < deck.cards.size(); ++i) {
    Require(back.cards[i].term == deck.cards[i].term &&
            back.cards[i].definition == deck.cards[i].definition);
  }
}

void CheckTopicRoundTrip(const topic_tool::Deck& deck,
                         const topic_tool::SourceText& source,
                         topic_tool::Encoding encoding) {
  topic_tool::Diagnostics diagnostics;
  topic_tool::EncodedDeck encoded;
  if (!topic_tool::EncodeDeck(deck, source, encoding, encoded, diagnostics))
    return;
  const std::string& bytes = encoded.bytes;
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, bytes, "fuzz");
  try {
    Require(topics::ReadIntegerField(*file) ==
            static_cast<int>(encoded.terms.size()));
    Require((file->encoding == text::TextEncoding::Utf8) == encoded.utf8);
    for (std::size_t i = 0; i < encoded.terms.size(); ++i) {
      Require(topics::ReadTextField(*file) ==
              topic_tool::TextOf(encoded, encoded.terms[i]));
      Require(topics::ReadTextField(*file) ==
              topic_tool::TextOf(encoded, encoded.definitions[i]));
    }
  } catch (const console::ProgramEnd&) {
    std::abort();
  }
  topics::CloseDataFile(*file);
}

}  // namespace

extern "C" int QUILLORY_DECK_FUZZ_ENTRY(const std::uint8_t* data,
                                        std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  topic_tool::Diagnostics diagnostics;
  topic_tool::SourceText source{.name = "fuzz"};
  if (!topic_tool::DecodeSource(bytes, source, diagnostics)) return 0;
  constexpr std::optional<Format> kFormats[] = {Format::Tsv, Format::Csv,
                                                Format::Anki, std::nullopt};
  topic_tool::Deck deck;
  bool read = topic_tool::ReadDeck(
      source, {.format = kFormats[data[0] & 3], .header = (data[0] & 4) != 0},
      deck, diagnostics);
  CheckPlaces(source, deck);
  if (!read || deck.cards.empty() ||
      deck.cards.size() > std::size_t{topics::kMostRecords})
    return 0;
  CheckExportRoundTrip(deck, (data[0] & 8) ? Format::Csv : Format::Tsv);
  CheckTopicRoundTrip(deck, source, topic_tool::Encoding::Utf8);
  CheckTopicRoundTrip(deck, source,
                      (data[0] & 16) ? topic_tool::Encoding::CodePage437
                                     : topic_tool::Encoding::Auto);
  return 0;
}
