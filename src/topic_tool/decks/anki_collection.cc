// A package's SQLite collection, opened from memory: its note types' field
// names, its decks, and its notes as cards, in either schema (the old one
// keeps note types and decks as JSON in the col table, the new one in
// tables of their own).
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/unicode_text.h"
#include "topic_tool/decks/anki_libraries.h"
#include "topic_tool/decks/anki_package.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/html_text.h"

namespace topic_tool {
namespace {

struct DbClose {
  void operator()(sqlite3* db) const { Sqlite().close(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

struct NoteType {
  std::string name;
  std::vector<std::string> fields;  // in order
};

struct Note {
  std::string type;
  std::string fields;  // separated by 1Fh
  std::string deck;    // the deck of its first card
};

struct Collection {
  std::map<std::string, NoteType> types;
  std::map<std::string, std::string> decks;  // names by id
  std::vector<Note> notes;
};

std::string Column(sqlite3_stmt* statement, int column) {
  const unsigned char* text = Sqlite().columnText(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            Sqlite().columnBytes(statement, column))
              : std::string();
}

// Runs `sql`, calling `row` for each row; false with SQLite's words in
// `why` when the collection cannot give them.
bool Each(sqlite3* db, const char* sql,
          const std::function<void(sqlite3_stmt*)>& row, std::string& why) {
  sqlite3_stmt* statement = nullptr;
  int result = Sqlite().prepare(db, sql, -1, &statement, nullptr);
  if (result == SQLITE_OK) {
    while ((result = Sqlite().step(statement)) == SQLITE_ROW) row(statement);
  }
  if (result != SQLITE_DONE) why = Sqlite().errorText(db);
  Sqlite().finalize(statement);
  return result == SQLITE_DONE;
}

constexpr const char* kNewSchema =
    "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notetypes'";
constexpr const char* kNewTypes =
    "SELECT CAST(id AS TEXT), name FROM notetypes";
constexpr const char* kNewFields =
    "SELECT CAST(ntid AS TEXT), name FROM fields ORDER BY ntid, ord";
constexpr const char* kNewDecks = "SELECT CAST(id AS TEXT), name FROM decks";
constexpr const char* kOldTypes =
    "SELECT key, json_extract(value, '$.name') FROM "
    "json_each((SELECT models FROM col))";
constexpr const char* kOldFields =
    "SELECT m.key, json_extract(f.value, '$.name') FROM "
    "json_each((SELECT models FROM col)) AS m, json_each(m.value, '$.flds') "
    "AS f ORDER BY m.key, json_extract(f.value, '$.ord')";
constexpr const char* kOldDecks =
    "SELECT key, json_extract(value, '$.name') FROM "
    "json_each((SELECT decks FROM col))";
char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

// A note's deck is its first card's: SQLite takes the other columns of a
// row that min() chooses from that row.
constexpr const char* kCardDecks =
    "SELECT nid, CAST(did AS TEXT), min(ord) FROM cards GROUP BY nid";
constexpr const char* kNotes =
    "SELECT id, CAST(mid AS TEXT), flds FROM notes ORDER BY id";

// The new schema separates a deck's levels with 1Fh, the old with "::".
std::string DeckName(std::string name) {
  for (std::size_t at = name.find('\x1f'); at != std::string::npos;
       at = name.find('\x1f', at))
    name.replace(at, 1, "::");
  return name;
}

bool ReadTables(sqlite3* db, Collection& collection, std::string& why) {
  bool newSchema = false;
  auto found = [&](sqlite3_stmt*) { newSchema = true; };
  if (!Each(db, kNewSchema, found, why)) return false;
  auto type = [&](sqlite3_stmt* s) {
    collection.types[Column(s, 0)].name = Column(s, 1);
  };
  auto field = [&](sqlite3_stmt* s) {
    collection.types[Column(s, 0)].fields.push_back(Column(s, 1));
  };
  auto deck = [&](sqlite3_stmt* s) {
    collection.decks[Column(s, 0)] = DeckName(Column(s, 1));
  };
  std::unordered_map<sqlite3_int64, std::string> noteDecks;
  auto cardDeck = [&](sqlite3_stmt* s) {
    noteDecks[Sqlite().columnInt64(s, 0)] = Column(s, 1);
  };
  auto note = [&](sqlite3_stmt* s) {
    auto found = noteDecks.find(Sqlite().columnInt64(s, 0));
    collection.notes.push_back(
        {.type = Column(s, 1),
         .fields = Column(s, 2),
         .deck = found == noteDecks.end() ? "" : std::move(found->second)});
  };
  return Each(db, newSchema ? kNewTypes : kOldTypes, type, why) &&
         Each(db, newSchema ? kNewFields : kOldFields, field, why) &&
         Each(db, newSchema ? kNewDecks : kOldDecks, deck, why) &&
         Each(db, kCardDecks, cardDeck, why) && Each(db, kNotes, note, why);
}

bool ReadCollection(const SourceText& source, std::string& bytes,
                    Collection& collection, Diagnostics& diagnostics) {
  auto fail = [&](const std::string& why) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "the package's collection cannot be read: " + why});
    return false;
  };
  if (bytes.size() < 100 || bytes.compare(0, 16, "SQLite format 3\0", 16) != 0)
    return fail("it is not an SQLite database");
  // A collection saved in WAL mode reads the same as one that is not; a
  // database in memory has no WAL to read.
  bytes[18] = bytes[19] = 1;
  const SqliteCalls& calls = Sqlite();
  if (!calls.failure.empty())
    return fail(LibraryFailureText("its library", calls.failure, "libsqlite3"));
  sqlite3* opened = nullptr;
  calls.open(":memory:", &opened);
  Db db(opened);
  if (!db) return fail("no room");
  if (calls.deserialize(db.get(), "main",
                          reinterpret_cast<unsigned char*>(bytes.data()),
                          static_cast<sqlite3_int64>(bytes.size()),
                          static_cast<sqlite3_int64>(bytes.size()),
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
    return fail(calls.errorText(db.get()));
  std::string why;
  return ReadTables(db.get(), collection, why) || fail(why);
}

// The notes of the deck --deck names (with its subdecks), or of the only
// deck that has notes.
bool ChooseDeck(const SourceText& source, const DeckRequest& request,
                Collection& collection, std::string& chosen,
                Diagnostics& diagnostics) {
  std::map<std::string, int> counts;
  for (Note& note : collection.notes) {
    auto found = collection.decks.find(note.deck);
    note.deck = found == collection.decks.end() ? "" : found->second;
    ++counts[note.deck];
  }
  std::string list;
  for (const auto& [name, count] : counts)
    list += (list.empty() ? "" : ", ") + name + " (" +
            CountText(count, "note", "notes") + ")";
  // Anki tells deck names apart regardless of letter case, as --deck does.
  const std::string& wanted = request.deckName;
  auto within = [&](std::string_view deck) {
    return SameIgnoringCase(deck, wanted) ||
           (deck.size() > wanted.size() + 2 &&
            SameIgnoringCase(deck.substr(0, wanted.size() + 2), wanted + "::"));
  };
  if (!wanted.empty()) {
    std::erase_if(collection.notes,
                  [&](const Note& note) { return !within(note.deck); });
    chosen = wanted;
    for (const auto& [name, count] : counts) {
      if (SameIgnoringCase(name, wanted)) chosen = name;
    }
    if (!collection.notes.empty()) return true;
  } else if (counts.size() <= 1) {
    chosen = counts.empty() ? "" : counts.begin()->first;
    return true;
  }
  Report(diagnostics,
         {.file = source.name,
          .level = Level::Error,
          .text = (request.deckName.empty()
                       ? "the package holds " + std::to_string(counts.size()) +
                             " decks; choose one with --deck NAME"
                       : "no notes in a deck named " + request.deckName) +
                  ": " + (list.empty() ? "none" : list)});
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
                  std::map<std::string, Columns>& columns,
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

}  // namespace

bool IsPlainField(std::string_view field) {
  for (char c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '<' || c == '&')
      return false;
  }
  return field.find("  ") == std::string_view::npos &&
         field.find("\xC2\xA0") == std::string_view::npos &&
         field.find("[sound:") == std::string_view::npos && text::IsUtf8(field);
}

std::string PackageFieldText(std::string_view field) {
  if (IsPlainField(field)) return std::string(TrimBlanks(field));
  return CleanText(HtmlText(field));
}

namespace {

void MakeNoteCards(const Note& note, const Columns& columns,
                   const DeckRequest& request, Deck& deck, Tally& tally) {
  std::string_view rawTerm = FieldAt(note.fields, columns.term);
  std::string_view rawDefinition = FieldAt(note.fields, columns.definition);
  tally.media += MediaReferences(rawTerm) + MediaReferences(rawDefinition);
  Card card{
      .term = deck.texts.emplace_back(PackageFieldText(rawTerm)),
      .definition = deck.texts.emplace_back(PackageFieldText(rawDefinition))};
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

bool ReadPackageDeck(const SourceText& source, const DeckRequest& request,
                     Deck& deck, Diagnostics& diagnostics) {
  deck.format = Format::Anki;
  deck.html = true;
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
  std::string bytes;
  Collection collection;
  std::map<std::string, Columns> columns;
  if (!UnpackCollection(source, bytes, diagnostics) ||
      !ReadCollection(source, bytes, collection, diagnostics) ||
      !ChooseDeck(source, request, collection, deck.deckName, diagnostics) ||
      !ChooseFields(source, request, collection, columns, diagnostics))
    return false;
  Tally tally;
  for (const Note& note : collection.notes) {
    auto found = columns.find(note.type);
    if (found == columns.end())
      found = columns.emplace(note.type, Columns{}).first;
    MakeNoteCards(note, found->second, request, deck, tally);
  }
  ReportTally(source, tally, diagnostics);
  return true;
}

}  // namespace topic_tool
