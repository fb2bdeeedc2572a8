// A deck's source as cards: which format it is in (tab-separated, CSV or
// Anki's plain-text export), which columns hold the term and definition,
// which rows are headers, and each field's text after the import's rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/decks/delimited_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"

namespace topic_tool {

enum class Format { Tsv, Csv, Anki, Kvtml };

// The first line of every export. A source that starts with it is taken
// exactly as written: no blanks trimmed, line breaks kept, no header row.
inline constexpr std::string_view kExportMarker = "#quillory-topic export";

struct Deck;

struct DeckRequest {
  std::optional<Format> format{};  // none: found from the source
  bool header = false;             // the first record is a header row
  bool swap = false;               // the definition becomes the term
  // Texts the user named between term and definition and between cards;
  // empty: those of the format.
  std::string separator{};
  std::string cardSeparator{};
  // A vocabulary file's identifiers (number, name or locale) and lesson.
  std::string from{}, to{}, lesson{};
  // A package's deck (with its subdecks) and its note fields, "TERM,DEF".
  std::string deckName{}, noteFields{};
  // Where each deck of a package goes when it holds several and no
  // deckName chooses one; none: that is an error.
  std::vector<Deck>* severalDecks = nullptr;
};

// Where a card's text came from, for messages: the bytes of its field in
// the source text, quotation marks and all; none for a text that no field
// holds.
struct FieldPlace {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t start = kNone;
  std::uint32_t end = kNone;
  bool Known() const { return start != kNone; }
};

// Texts are UTF-8 views into the source text or into Deck::texts.
struct Card {
  std::string_view term{};
  std::string_view definition{};
  FieldPlace termField{};
  FieldPlace definitionField{};
};

// Its views stay valid when it is moved, not when it is copied.
struct Deck {
  Deck() = default;
  Deck(Deck&&) = default;
  Deck(const Deck&) = delete;
  Deck& operator=(const Deck&) = delete;

  Format format = Format::Tsv;
  bool exact = false;           // the source is an export (see kExportMarker)
  bool html = false;            // fields are HTML (Anki's "#html:true")
  bool breaksInFields = false;  // a field may hold line ends unquoted
  std::string deckName;         // Anki's "#deck:" header, if any
  TextStore texts;          // the texts that are not stretches of the source
  std::size_t records = 0;  // read, of a tab- or comma-separated source
  std::vector<Card> cards;
};

// Reads the cards of `source`, which must outlive `deck`. Problems go to
// `diagnostics`; false when one of them is an error.
bool ReadDeck(const SourceText& source, const DeckRequest& request, Deck& deck,
              Diagnostics& diagnostics);

// False, with the error, when `deck` has no card or more than a topic holds.
bool CardCountFits(const Deck& deck, const SourceText& source,
                   Diagnostics& diagnostics);

std::optional<Format> FormatNamed(std::string_view name);

// The cards of a cloze note, one for each deletion number, added to `deck`;
// false when `note`'s term holds no deletion.
bool AddClozeCards(Deck& deck, const Card& note);

}  // namespace topic_tool
