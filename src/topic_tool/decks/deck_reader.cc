// Finding a deck's format and layout, and turning its records into cards.
#include "topic_tool/decks/deck_reader.h"

#include <algorithm>

#include "topic_tool/decks/anki_header.h"
#include "topic_tool/decks/anki_package.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/deck_reader_rows.h"
#include "topic_tool/decks/html_text.h"
#include "topic_tool/decks/kvtml_reader.h"
#include "topics/data_format.h"

namespace topic_tool {
namespace {

struct FormatRow {
  Format format;
  const char* name;
};

constexpr FormatRow kFormats[] = {
    {.format = Format::Tsv, .name = "tsv"},
    {.format = Format::Csv, .name = "csv"},
    {.format = Format::Anki, .name = "anki"},
    {.format = Format::Kvtml, .name = "kvtml"},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

std::string Extension(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  std::size_t point = name.find_last_of('.');
  if (point == std::string::npos ||
      (slash != std::string::npos && point < slash))
    return "";
  std::string extension = name.substr(point + 1);
  for (char& c : extension) c = Lower(c);
  return extension;
}

// The first line from `from` that is neither empty nor the export marker.
std::string_view FirstDataLine(const SourceText& source, std::size_t from) {
  std::string_view text = source.text;
  while (from < text.size()) {
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (!line.empty() && !line.starts_with(kExportMarker)) return line;
    from = end + 1;
  }
  return {};
}

struct SeparatorCounts {
  int tabs = 0;
  int commas = 0;
  int semicolons = 0;
};

// Separators outside quotation marks, so that a quoted text does not count.
SeparatorCounts CountSeparators(std::string_view line) {
  SeparatorCounts counts;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    counts.tabs += c == '\t';
    counts.commas += c == ',';
    counts.semicolons += c == ';';
  }
  return counts;
}

// Anki's own header lines first; then the file's extension; then the first
// line: a TAB makes it tab-separated, a comma or semicolon CSV.
Format DetectFormat(const SourceText& source, const AnkiHeader& header) {
  if (header.found) return Format::Anki;
  std::string extension = Extension(source.name);
  if (extension == "csv") return Format::Csv;
  if (extension == "tsv" || extension == "tab") return Format::Tsv;
  SeparatorCounts counts =
      CountSeparators(FirstDataLine(source, header.dataStart));
  if (counts.tabs > 0) return Format::Tsv;
  if (counts.commas + counts.semicolons > 0) return Format::Csv;
  return Format::Tsv;
}

// Spreadsheets with a comma for the decimal point separate with semicolons.
char32_t CsvSeparator(const SourceText& source, std::size_t from) {
  SeparatorCounts counts = CountSeparators(FirstDataLine(source, from));
  return counts.semicolons > counts.commas ? U';' : U',';
}

DelimitedSyntax SyntaxOf(Format format, const SourceText& source,
                         const AnkiHeader& header, const DeckRequest& request) {
  if (!request.separator.empty() || !request.cardSeparator.empty()) {
    return {
        .quotes = QuoteRule::None,
        .separatorText = request.separator.empty() ? "\t" : request.separator,
        .recordSeparator = request.cardSeparator};
  }
  switch (format) {
    case Format::Csv:
      return {.separator = CsvSeparator(source, header.dataStart),
              .quotes = QuoteRule::Strict,
              .blanksBeforeQuote = true};
    case Format::Anki:
      return {.separator = header.separator, .quotes = QuoteRule::Lenient};
    case Format::Tsv:
    case Format::Kvtml:
      break;
  }
  return {.separator = U'\t', .quotes = QuoteRule::Lenient};
}

// The columns (from 0) that hold the term and the definition: the first two
// that are not Anki's own columns (guid, note type, deck, tags).
struct Columns {
  std::size_t term = 0;
  std::size_t definition = 1;
  std::vector<std::size_t> skipped;
};

Columns ColumnsOf(const AnkiHeader& header) {
  Columns columns;
  for (int column : header.metaColumns) columns.skipped.push_back(column - 1);
  auto skippedColumn = [&](std::size_t c) {
    return std::find(columns.skipped.begin(), columns.skipped.end(), c) !=
           columns.skipped.end();
  };
  std::size_t c = 0;
  while (skippedColumn(c)) ++c;
  columns.term = c++;
  while (skippedColumn(c)) ++c;
  columns.definition = c;
  return columns;
}

// A card's text: the field's value itself where the rules leave it as it
// is but for blanks at the ends, as they almost always do.
std::string_view FieldText(Deck& deck, const SourceField* field) {
  if (field == nullptr) return {};
  if (deck.exact) return field->value;
  if (deck.html)
    return deck.texts.emplace_back(CleanText(HtmlText(field->value)));
  // An unquoted field ends at a line end, so only a quoted one holds one.
  if ((!field->quoted && !deck.breaksInFields) || !HasLineBreak(field->value))
    return TrimBlanks(field->value);
  return deck.texts.emplace_back(CleanText(field->value));
}

const SourceField* FieldAt(const SourceRecord& record, std::size_t column) {
  return column < record.fields.size() ? &record.fields[column] : nullptr;
}

// A place past the first 4 GiB of a source, which no deck a topic can hold
// comes near, is not told.
FieldPlace PlaceOf(const SourceField* field) {
  if (field == nullptr || field->end >= FieldPlace::kNone) return {};
  return {.start = static_cast<std::uint32_t>(field->start),
          .end = static_cast<std::uint32_t>(field->end)};
}

bool HasMoreColumns(const SourceRecord& record, const Columns& columns) {
  for (std::size_t c = columns.definition + 1; c < record.fields.size(); ++c) {
    if (std::find(columns.skipped.begin(), columns.skipped.end(), c) ==
            columns.skipped.end() &&
        !record.fields[c].value.empty())
      return true;
  }
  return false;
}

// A record that is not a card: an empty line always; in an ordinary source
// also a row without a term or without a definition, which is reported.
bool KeepCard(const Deck& deck, const SourceText& source,
              const SourceRecord& record, const Card& card,
              Diagnostics& diagnostics) {
  if (deck.exact) {
    return record.fields.size() > 1 ||
           record.fields[0].end > record.fields[0].start;
  }
  if (card.term.empty() && card.definition.empty()) return false;
  if (card.term.empty() || card.definition.empty()) {
    ReportAt(diagnostics, source, record.fields[0].start, Level::Warning,
             card.term.empty()
                 ? "a definition without a term; the row is left out"
                 : "a term without a definition; the row is left out");
    return false;
  }
  return true;
}

// Anki's cloze deletions in a text: {{c1::deleted}} or {{c1::deleted::hint}}.
struct Deletion {
  std::size_t start = 0;  // of "{{"
  std::size_t end = 0;    // after "}}"
  int number = 0;
  std::string_view deleted{};
  std::string_view hint{};
};

std::vector<Deletion> FindDeletions(std::string_view text) {
  std::vector<Deletion> found;
  for (std::size_t at = text.find("{{c"); at != std::string_view::npos;
       at = text.find("{{c", at + 1)) {
    std::size_t i = at + 3;
    int number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 1000)
      number = number * 10 + (text[i++] - '0');
    if (number == 0 || text.substr(i, 2) != "::") continue;
    std::size_t close = text.find("}}", i + 2);
    if (close == std::string_view::npos) break;
    std::string_view inside = text.substr(i + 2, close - i - 2);
    std::size_t hint = inside.find("::");
    found.push_back({.start = at,
                     .end = close + 2,
                     .number = number,
                     .deleted = inside.substr(0, hint),
                     .hint = hint == std::string_view::npos
                                 ? std::string_view()
                                 : inside.substr(hint + 2)});
    at = close;
  }
  return found;
}

// One card for each number of a cloze note: the text with that number's
// deletions shown as [...] (or [hint]) and the others as their text, and
// what was deleted as the definition.
bool MakeClozeCards(Deck& deck, const Card& note) {
  std::vector<Deletion> deletions = FindDeletions(note.term);
  if (deletions.empty()) return false;
  std::vector<int> numbers;
  for (const Deletion& d : deletions) numbers.push_back(d.number);
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  for (int number : numbers) {
    std::string term, definition;
    std::size_t from = 0;
    for (const Deletion& d : deletions) {
      term.append(note.term, from, d.start - from);
      if (d.number == number) {
        term += "[" + std::string(d.hint.empty() ? "..." : d.hint) + "]";
        if (!definition.empty()) definition += ", ";
        definition += d.deleted;
      } else {
        term += d.deleted;
      }
      from = d.end;
    }
    term.append(note.term, from);
    deck.cards.push_back(
        {.term = deck.texts.emplace_back(CleanText(term)),
         .definition = deck.texts.emplace_back(CleanText(definition)),
         .termField = note.termField,
         .definitionField = note.termField});
  }
  return true;
}

void MakeCards(const SourceText& source, const DeckRequest& request,
               const Columns& columns, std::size_t first, RecordStream& records,
               Deck& deck, Diagnostics& diagnostics) {
  bool noted = false;
  // One card past what a topic holds is where the error is told: the
  // records after it would only take memory, the deck's size many times.
  for (std::size_t r = first;
       deck.cards.size() <= std::size_t{topics::kMostRecords}; ++r) {
    const SourceRecord* read = RecordAt(records, r);
    if (read == nullptr) break;
    const SourceRecord& record = *read;
    const SourceField* termField = FieldAt(record, columns.term);
    const SourceField* definitionField = FieldAt(record, columns.definition);
    Card card{.term = FieldText(deck, termField),
              .definition = FieldText(deck, definitionField),
              .termField = PlaceOf(termField),
              .definitionField = PlaceOf(definitionField)};
    if (!deck.exact && card.term.find("{{c") != std::string_view::npos &&
        MakeClozeCards(deck, card))
      continue;
    if (!KeepCard(deck, source, record, card, diagnostics)) continue;
    if (!noted && HasMoreColumns(record, columns)) {
      ReportAt(diagnostics, source, record.fields[0].start, Level::Note,
               "the columns after the term and definition are left out "
               "(the first of them here)");
      noted = true;
    }
    if (request.swap) {
      std::swap(card.term, card.definition);
      std::swap(card.termField, card.definitionField);
    }
    deck.cards.push_back(std::move(card));
  }
}

// A source of one row that gives one card from many fields, or one card
// whose text holds many separators, was cut at the wrong places.
void CheckOneWrongCard(const SourceText& source, const RecordStream& records,
                       const Deck& deck, Diagnostics& diagnostics) {
  if (deck.exact || deck.format == Format::Anki || deck.cards.size() != 1 ||
      records.count != 1)
    return;
  const Card& card = deck.cards[0];
  std::size_t filled = 0;
  for (const SourceField& field : records.ahead[0].fields)
    filled += !field.value.empty();
  std::size_t most = 0;
  for (char c : {';', ',', '|', '\t'}) {
    most = std::max<std::size_t>(
        most,
        std::count(card.term.begin(), card.term.end(), c) +
            std::count(card.definition.begin(), card.definition.end(), c));
  }
  if (filled <= 3 && most < 3) return;
  ReportAt(diagnostics, source,
           card.termField.Known() ? card.termField.start : 0, Level::Error,
           "the whole source makes one card, " +
               std::string(filled > 3 ? "from a row of " +
                                            std::to_string(filled) + " fields"
                                      : "holding many separators") +
               ": its cards are separated by other texts; name them with "
               "--separator TEXT (between term and definition) and "
               "--card-separator TEXT (between cards), e.g. --separator , "
               "--card-separator ';'");
}

// The options of one kind of source given for another do nothing, which
// the user would not see.
bool OptionsFitSource(const SourceText& source, const DeckRequest& request,
                      bool package, bool kvtml, Diagnostics& diagnostics) {
  std::string wrong;
  if (!kvtml && !(request.from + request.to + request.lesson).empty())
    wrong = "--from, --to and --lesson choose in a vocabulary file (.kvtml)";
  if (!package && !(request.deckName + request.noteFields).empty())
    wrong = "--deck and --fields choose in an Anki package (.apkg, .colpkg)";
  if (wrong.empty()) return true;
  Report(diagnostics, {.file = source.name,
                       .level = Level::Error,
                       .text = wrong + ", which this source is not"});
  return false;
}

}  // namespace

bool ReadDeck(const SourceText& source, const DeckRequest& request, Deck& deck,
              Diagnostics& diagnostics) {
  bool package = IsPackageSource(source);
  bool kvtml = !package && IsKvtmlSource(source, request);
  if (!OptionsFitSource(source, request, package, kvtml, diagnostics))
    return false;
  if (package) return ReadPackageDeck(source, request, deck, diagnostics);
  if (kvtml) return ReadKvtmlDeck(source, request, deck, diagnostics);
  int errorsBefore = diagnostics.errors;
  AnkiHeader header = ReadAnkiHeader(source, diagnostics);
  deck.format = request.format ? *request.format : DetectFormat(source, header);
  deck.html = deck.format == Format::Anki && header.html;
  std::string noParser;
  if (deck.html && !HtmlParserLoads(noParser)) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "its fields are HTML, and the HTML parser could not be "
                    "loaded (" +
                    noParser + "); install libxml2 and import again"});
    return false;
  }
  deck.deckName = header.deck;
  std::size_t from = deck.format == Format::Anki ? header.dataStart : 0;
  deck.breaksInFields = !request.cardSeparator.empty();
  DelimitedSyntax syntax = SyntaxOf(deck.format, source, header, request);
  // Room for as many cards as a topic holds, or as the text has rows of
  // four bytes, made at once: a table of megabytes grown step by step takes
  // new memory at every step, and only the pages the cards fill are taken.
  deck.cards.reserve(
      std::min<std::size_t>(topics::kMostRecords + std::size_t{1},
                            (source.text.size() - from) / 4 + 1));
  RecordStream records{
      .cursor = StartRecords(source, from, syntax, deck.texts, diagnostics)};
  std::size_t first =
      FirstCardRecord(source, request, records, deck, diagnostics);
  Columns columns = deck.format == Format::Anki ? ColumnsOf(header) : Columns{};
  MakeCards(source, request, columns, first, records, deck, diagnostics);
  deck.records = records.count;
  CheckOneWrongCard(source, records, deck, diagnostics);
  return diagnostics.errors == errorsBefore;
}

bool AddClozeCards(Deck& deck, const Card& note) {
  return MakeClozeCards(deck, note);
}

std::optional<Format> FormatNamed(std::string_view name) {
  for (const FormatRow& row : kFormats) {
    if (name == row.name) return row.format;
  }
  return std::nullopt;
}

bool CardCountFits(const Deck& deck, const SourceText& source,
                   Diagnostics& diagnostics) {
  if (deck.cards.empty()) {
    // A source that an error stopped before its first record has said why.
    if (deck.records == 0 && diagnostics.errors > 0) return false;
    bool rows = deck.format != Format::Kvtml && !IsPackageSource(source);
    Report(diagnostics, {.file = source.name,
                         .level = Level::Error,
                         .text = std::string("no cards: no ") +
                                 (rows                           ? "row"
                                  : deck.format == Format::Kvtml ? "entry"
                                                                 : "note") +
                                 " holds both a term and a definition"});
    return false;
  }
  if (deck.cards.size() > std::size_t{topics::kMostRecords}) {
    // Swapped, a record of one field has no term field.
    const Card& card = deck.cards[topics::kMostRecords];
    const FieldPlace& field =
        card.termField.Known() ? card.termField : card.definitionField;
    // The reader stopped at this card; the lines after it are not counted.
    SourcePlace place = PlaceCountedTo(
        source, field.Known() ? field.start : source.text.size());
    Report(diagnostics, {.file = source.name,
                         .line = place.line,
                         .column = place.column,
                         .level = Level::Error,
                         .text = "card 32,768: a topic holds at most 32,767 "
                                 "cards"});
    return false;
  }
  return true;
}

}  // namespace topic_tool
