// A package's SQLite collection, opened from memory: its note types' field
// names, its decks, and its notes as cards, in either schema (the old one
// keeps note types and decks as JSON in the col table, the new one in
// tables of their own).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/unicode_text.h"
#include "topic_tool/decks/anki_libraries.h"
#include "topic_tool/decks/anki_package.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/html_text.h"

namespace topic_tool {
namespace {

// A note none of whose cards is left.
constexpr sqlite3_int64 kNoDeck = INT64_MIN;

struct DbClose {
  void operator()(sqlite3* db) const { Sqlite().close(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct NoteType {
  std::string name;
  std::vector<std::string> fields;  // in order
};

// A note's fields lie in Collection::fields, separated by 1Fh, so that the
// notes take no allocation each.
struct Note {
  sqlite3_int64 type = 0;
  sqlite3_int64 deck = kNoDeck;  // the deck of its first card
  std::size_t start = 0;
  std::size_t size = 0;
};

struct Collection {
  std::map<sqlite3_int64, NoteType> types;
  std::map<sqlite3_int64, std::string> decks;  // names by id
  std::string fields;                          // every note's, in turn
  std::vector<Note> notes;
};

std::string_view ColumnView(const SqliteCalls& calls, sqlite3_stmt* statement,
                            int column) {
  const unsigned char* text = calls.columnText(statement, column);
  return text ? std::string_view(reinterpret_cast<const char*>(text),
                                 calls.columnBytes(statement, column))
              : std::string_view();
}

// Runs `sql`, calling `row` for each row; false with SQLite's words in
// `why` when the collection cannot give them.
template <typename Row>
bool Each(sqlite3* db, const char* sql, const Row& row, std::string& why) {
  const SqliteCalls& calls = Sqlite();
  sqlite3_stmt* statement = nullptr;
  int result = calls.prepare(db, sql, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    while ((result = calls.step(statement)) == SQLITE_ROW)
      row(calls, statement);
  }
  if (result != SQLITE_DONE) why = calls.errorText(db);
  calls.finalize(statement);
  return result == SQLITE_DONE;
}

constexpr const char* kNewSchema =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notetypes'";
constexpr const char* kNewTypes = "SELECT id, name FROM notetypes";
constexpr const char* kNewFields =
    "SELECT ntid, name FROM fields ORDER BY ntid, ord";
constexpr const char* kNewDecks = "SELECT id, name FROM decks";
// The old schema keys note types and decks by their ids written as text.
constexpr const char* kOldTypes =
    "SELECT CAST(key AS INTEGER), json_extract(value, '$.name') FROM "
    "json_each((SELECT models FROM col))";
constexpr const char* kOldFields =
    "SELECT CAST(m.key AS INTEGER), json_extract(f.value, '$.name') FROM "
    "json_each((SELECT models FROM col)) AS m, json_each(m.value, '$.flds') "
    "AS f ORDER BY m.key, json_extract(f.value, '$.ord')";
constexpr const char* kOldDecks =
    "SELECT CAST(key AS INTEGER), json_extract(value, '$.name') FROM "
    "json_each((SELECT decks FROM col))";
char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

// A note's deck is its first card's: the cards, in the order they were
// added, are sorted by note and place in the note here rather than by
// SQLite, which would look each one up through the index of notes.
constexpr const char* kCardDecks = "SELECT nid, ord, did FROM cards";
constexpr const char* kCardCount = "SELECT count() FROM cards";
constexpr const char* kNotes = "SELECT id, mid, flds FROM notes ORDER BY id";

struct CardDeck {
  sqlite3_int64 note, place, deck;
};

// The first card of each note first, in the order of the notes' ids; of
// cards in the same place, the one added first.
void SortCards(std::vector<CardDeck>& cards) {
  auto before = [](const CardDeck& a, const CardDeck& b) {
    return a.note != b.note ? a.note < b.note : a.place < b.place;
  };
  if (!std::is_sorted(cards.begin(), cards.end(), before))
    std::stable_sort(cards.begin(), cards.end(), before);
}

// The new schema separates a deck's levels with 1Fh, the old with "::".
std::string DeckName(std::string_view column) {
  std::string name(column);
  for (std::size_t at = name.find('\x1f'); at != std::string::npos;
       at = name.find('\x1f', at))
    name.replace(at, 1, "::");
  return name;
}

using Row = sqlite3_stmt*;

// Each note's fields, type and deck; both lists are in the order of the
// notes' ids, so that each note finds its deck where the other stands.
bool ReadNotes(sqlite3* db, Collection& collection, std::string& why) {
  // Room for the cards at once, and for as many notes, which are never
  // more in a collection Anki keeps: neither list is moved as it grows.
  std::vector<CardDeck> cards;
  auto count = [&](const SqliteCalls& c, Row s) {
    cards.reserve(static_cast<std::size_t>(c.columnInt64(s, 0)));
  };
  if (!Each(db, kCardCount, count, why)) return false;
  auto card = [&](const SqliteCalls& c, Row s) {
    cards.push_back({.note = c.columnInt64(s, 0),
                     .place = c.columnInt64(s, 1),
                     .deck = c.columnInt64(s, 2)});
  };
  if (!Each(db, kCardDecks, card, why)) return false;
  SortCards(cards);
  collection.notes.reserve(cards.size());
  std::size_t next = 0;
  auto note = [&](const SqliteCalls& c, Row s) {
    sqlite3_int64 id = c.columnInt64(s, 0);
    while (next < cards.size() && cards[next].note < id) ++next;
    bool carded = next < cards.size() && cards[next].note == id;
    std::string_view fields = ColumnView(c, s, 2);
    collection.notes.push_back({.type = c.columnInt64(s, 1),
                                .deck = carded ? cards[next].deck : kNoDeck,
                                .start = collection.fields.size(),
                                .size = fields.size()});
    collection.fields += fields;
  };
  return Each(db, kNotes, note, why);
}

bool ReadTables(sqlite3* db, Collection& collection, std::string& why) {
  bool newSchema = false;
  auto found = [&](const SqliteCalls&, Row) { newSchema = true; };
  if (!Each(db, kNewSchema, found, why)) return false;
  auto type = [&](const SqliteCalls& c, Row s) {
    collection.types[c.columnInt64(s, 0)].name = ColumnView(c, s, 1);
  };
  auto field = [&](const SqliteCalls& c, Row s) {
    collection.types[c.columnInt64(s, 0)].fields.emplace_back(
        ColumnView(c, s, 1));
  };
  auto deck = [&](const SqliteCalls& c, Row s) {
    collection.decks[c.columnInt64(s, 0)] = DeckName(ColumnView(c, s, 1));
  };
  return Each(db, newSchema ? kNewTypes : kOldTypes, type, why) &&
         Each(db, newSchema ? kNewFields : kOldFields, field, why) &&
         Each(db, newSchema ? kNewDecks : kOldDecks, deck, why) &&
         ReadNotes(db, collection, why);
}

bool ReadCollection(const SourceText& source, topics::FileBytes& bytes,
                    Collection& collection, Diagnostics& diagnostics) {
  auto fail = [&](const std::string& why) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "the package's collection cannot be read: " + why});
    return false;
  };
  std::string_view header = bytes.View().substr(0, 100);
  if (header.size() < 100 ||
      !header.starts_with(std::string_view("SQLite format 3\0", 16)))
    return fail("it is not an SQLite database");
  // A collection saved in WAL mode reads the same as one that is not; a
  // database in memory has no WAL to read.
  bytes.data[18] = bytes.data[19] = 1;
  const SqliteCalls& calls = Sqlite();
  if (!calls.failure.empty())
    return fail(LibraryFailureText("its library", calls.failure, "libsqlite3"));
  sqlite3* opened = nullptr;
  calls.open(":memory:", &opened);
  Db db(opened);
  if (!db) return fail("no room");
  if (calls.deserialize(db.get(), "main",
                        reinterpret_cast<unsigned char*>(bytes.data.get()),
                        static_cast<sqlite3_int64>(bytes.size),
                        static_cast<sqlite3_int64>(bytes.size),
                        SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
    return fail(calls.errorText(db.get()));
  // The notes' fields are fewer bytes than the database that holds them:
  // room for them at once, of which only what they fill is ever touched.
  collection.fields.reserve(bytes.size);
  std::string why;
  return ReadTables(db.get(), collection, why) || fail(why);
}

// The decks the notes are read into: the one --deck names (with its
// subdecks), or each deck that has notes, by name.
struct Chosen {
  std::vector<std::string> names;
  std::vector<int> groups;  // of each note, an index into names; -1 none
};

std::string DeckList(const std::map<std::string, int>& counts) {
  std::string list;
  for (const auto& [name, count] : counts)
    list += (list.empty() ? "" : ", ") + name + " (" +
            CountText(count, "note", "notes") + ")";
  return list.empty() ? "none" : list;
}

// The notes' deck names; a deck the collection does not name is "".
std::vector<const std::string*> NoteDeckNames(const Collection& collection) {
  static const std::string kUnnamed;
  std::vector<const std::string*> names;
  names.reserve(collection.notes.size());
  for (const Note& note : collection.notes) {
    auto found = collection.decks.find(note.deck);
    names.push_back(found == collection.decks.end() ? &kUnnamed
                                                    : &found->second);
  }
  return names;
}

bool ChooseDecks(const SourceText& source, const DeckRequest& request,
                 bool several, const Collection& collection, Chosen& chosen,
                 Diagnostics& diagnostics) {
  std::vector<const std::string*> names = NoteDeckNames(collection);
  std::map<std::string, int> counts;
  for (const std::string* name : names) ++counts[*name];
  // Anki tells deck names apart regardless of letter case, as --deck does.
  const std::string& wanted = request.deckName;
  auto within = [&](std::string_view deck) {
    return SameIgnoringCase(deck, wanted) ||
           (deck.size() > wanted.size() + 2 &&
            SameIgnoringCase(deck.substr(0, wanted.size() + 2), wanted + "::"));
  };
  if (!wanted.empty()) {
    chosen.names = {wanted};
    for (const auto& [name, count] : counts) {
      if (SameIgnoringCase(name, wanted)) chosen.names[0] = name;
    }
    for (const std::string* name : names)
      chosen.groups.push_back(within(*name) ? 0 : -1);
    if (std::find(chosen.groups.begin(), chosen.groups.end(), 0) !=
        chosen.groups.end())
      return true;
  } else if (counts.size() <= 1 || several) {
    std::map<std::string_view, int> index;
    for (const auto& [name, count] : counts) {
      index[name] = static_cast<int>(chosen.names.size());
      chosen.names.push_back(name);
    }
    if (chosen.names.empty()) chosen.names.push_back("");
    for (const std::string* name : names) chosen.groups.push_back(index[*name]);
    return true;
  }
  Report(diagnostics,
         {.file = source.name,
          .level = Level::Error,
          .text = (wanted.empty()
                       ? "the package holds " + std::to_string(counts.size()) +
                             " decks; choose one with --deck NAME"
                       : "no notes in a deck named " + wanted) +
                  ": " + DeckList(counts)});
  return false;
}

struct Columns {
  int term = 0;
  int definition = 1;
};

// The fields --fields names in each note type; a type without both has
// none (its notes are left out).
bool ChooseFields(const SourceText& source, const DeckRequest& request,
                  const Collection& collection,
                  std::map<sqlite3_int64, Columns>& columns,
                  Diagnostics& diagnostics) {
  for (const auto& [id, type] : collection.types) columns[id] = {};
  if (request.noteFields.empty()) return true;
  std::size_t comma = request.noteFields.find(',');
  std::string term = request.noteFields.substr(0, comma);
  std::string definition = comma == std::string::npos
                               ? std::string()
                               : request.noteFields.substr(comma + 1);
  bool any = false;
  std::string list;
  for (const auto& [id, type] : collection.types) {
    auto at = [&](const std::string& name) {
      auto i = std::find_if(type.fields.begin(), type.fields.end(),
                            [&](const std::string& field) {
                              return SameIgnoringCase(field, name);
                            });
      return i == type.fields.end() ? -1
                                    : static_cast<int>(i - type.fields.begin());
    };
    columns[id] = {.term = at(term), .definition = at(definition)};
    any |= columns[id].term >= 0 && columns[id].definition >= 0;
    std::string names;
    for (const std::string& f : type.fields)
      names += (names.empty() ? "" : ", ") + f;
    list += (list.empty() ? "" : "; ") + type.name + ": " + names;
  }
  if (any) return true;
  Report(diagnostics,
         {.file = source.name,
          .level = Level::Error,
          .text = "no note type has the fields " + term + " and " + definition +
                  "; the note types' fields are " + list});
  return false;
}

std::string_view FieldAt(std::string_view fields, int index) {
  if (index < 0) return {};
  for (int i = 0; i < index; ++i) {
    std::size_t next = fields.find('\x1f');
    if (next == std::string_view::npos) return {};
    fields.remove_prefix(next + 1);
  }
  return fields.substr(0, fields.find('\x1f'));
}

int MediaReferences(std::string_view text) {
  int count = 0;
  for (std::string_view mark : {"[sound:", "<img", "<IMG"}) {
    for (std::size_t at = text.find(mark); at != std::string_view::npos;
         at = text.find(mark, at + 1))
      ++count;
  }
  return count;
}

struct Tally {
  int leftOut = 0;
  int media = 0;
};

// A field's text: a plain one is a view of the fields as read, which
// `deck` holds; the rest are cleaned into texts of their own.
std::string_view FieldText(std::string_view raw, Deck& deck, Tally& tally) {
  if (IsPlainField(raw)) return TrimBlanks(raw);
  tally.media += MediaReferences(raw);
  return deck.texts.emplace_back(CleanText(HtmlText(raw)));
}

void MakeNoteCards(std::string_view fields, const Columns& columns,
                   const DeckRequest& request, Deck& deck, Tally& tally) {
  Card card{.term = FieldText(FieldAt(fields, columns.term), deck, tally),
            .definition =
                FieldText(FieldAt(fields, columns.definition), deck, tally)};
  if (card.term.find("{{c") != std::string_view::npos &&
      AddClozeCards(deck, card))
    return;
  if (card.term.empty() || card.definition.empty()) {
    ++tally.leftOut;
    return;
  }
  if (request.swap) std::swap(card.term, card.definition);
  deck.cards.push_back(card);
}

// The cards of the notes of group `group`. A deck of every note keeps the
// fields as they were read; another gathers those of its notes.
void MakeDeck(Collection& collection, const Chosen& chosen, int group,
              const DeckRequest& request,
              std::map<sqlite3_int64, Columns>& columns, Deck& deck,
              Tally& tally) {
  deck.format = Format::Anki;
  deck.html = true;
  deck.deckName = chosen.names[static_cast<std::size_t>(group)];
  std::vector<const Note*> notes;
  for (std::size_t i = 0; i < collection.notes.size(); ++i) {
    if (chosen.groups[i] == group) notes.push_back(&collection.notes[i]);
  }
  deck.cards.reserve(notes.size());
  bool whole = notes.size() == collection.notes.size();
  std::string gathered;
  for (const Note* note : notes) {
    if (!whole) gathered.append(collection.fields, note->start, note->size);
  }
  std::string_view fields = deck.texts.emplace_back(
      whole ? std::move(collection.fields) : std::move(gathered));
  std::size_t at = 0;
  for (const Note* note : notes) {
    std::size_t start = whole ? note->start : at;
    MakeNoteCards(fields.substr(start, note->size),
                  columns.try_emplace(note->type).first->second, request, deck,
                  tally);
    at += note->size;
  }
}

void ReportTally(const SourceText& source, const Tally& tally,
                 Diagnostics& diagnostics) {
  if (tally.leftOut > 0) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Warning,
            .text = CountText(tally.leftOut, "note", "notes") +
                    " without both a term and a definition left out"});
  }
  if (tally.media > 0) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Note,
            .text = CountText(tally.media, "sound or image reference",
                              "sound and image references") +
                    " left out of the texts; media files are not copied"});
  }
}

}  // namespace

namespace {

// Into `single` the one deck chosen; or, given `several` and a package of
// several decks, each into one of its own there.
bool ReadDecks(const SourceText& source, const DeckRequest& request,
               Deck* single, std::vector<Deck>* several,
               Diagnostics& diagnostics) {
  std::string noParser;
  if (!HtmlParserLoads(noParser)) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "its fields are HTML, and the HTML parser could not be "
                    "loaded (" +
                    noParser + "); install libxml2 and import again"});
    return false;
  }
  topics::FileBytes bytes;
  Collection collection;
  Chosen chosen;
  std::map<sqlite3_int64, Columns> columns;
  if (!UnpackCollection(source, bytes, diagnostics) ||
      !ReadCollection(source, bytes, collection, diagnostics) ||
      !ChooseDecks(source, request, several != nullptr, collection, chosen,
                   diagnostics) ||
      !ChooseFields(source, request, collection, columns, diagnostics))
    return false;
  // The fields were copied out: the database's room goes to the cards.
  bytes = {};
  Tally tally;
  if (chosen.names.size() == 1) {
    MakeDeck(collection, chosen, 0, request, columns, *single, tally);
  } else {
    several->resize(chosen.names.size());
    for (std::size_t group = 0; group < chosen.names.size(); ++group) {
      MakeDeck(collection, chosen, static_cast<int>(group), request, columns,
               (*several)[group], tally);
    }
  }
  ReportTally(source, tally, diagnostics);
  return true;
}

}  // namespace

bool ReadPackageDeck(const SourceText& source, const DeckRequest& request,
                     Deck& deck, Diagnostics& diagnostics) {
  std::vector<Deck>* several =
      request.deckName.empty() ? request.severalDecks : nullptr;
  return ReadDecks(source, request, &deck, several, diagnostics);
}

}  // namespace topic_tool
