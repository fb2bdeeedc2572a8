// Choosing a vocabulary file's identifiers and lesson, and making its
// entries cards.
#include "topic_tool/decks/kvtml_reader.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/byte_scan.h"
#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/kvtml_parse.h"
#include "topic_tool/decks/kvtml_writer.h"

namespace topic_tool {
namespace {

using Identifier = KvtmlIdentifier;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string LowerExtension(const std::string& name) {
  std::size_t point = name.find_last_of("./");
  if (point == std::string::npos || name[point] != '.') return "";
  std::string extension = name.substr(point + 1);
  for (char& c : extension) c = Lower(c);
  return extension;
}

std::string IdentifierList(const std::vector<Identifier>& identifiers) {
  std::string list;
  for (const Identifier& i : identifiers) {
    if (!list.empty()) list += ", ";
    list += i.id;
    std::string names = i.name;
    if (!i.locale.empty() && i.locale != i.name)
      names += (names.empty() ? "" : ", ") + i.locale;
    if (!names.empty()) list += " (" + names + ")";
  }
  return list.empty() ? "none" : list;
}

// The identifier `wanted` names, by its number, its name or its locale.
const Identifier* FindIdentifier(const std::vector<Identifier>& identifiers,
                                 std::string_view wanted) {
  for (const Identifier& i : identifiers) {
    if (i.id == wanted) return &i;
  }
  for (const Identifier& i : identifiers) {
    if (SameIgnoringCase(i.name, wanted) || SameIgnoringCase(i.locale, wanted))
      return &i;
  }
  return nullptr;
}

// What makes a card: the term's identifier, and the definition's, or none
// when the definition is the term's comment.
struct Sides {
  std::string term;
  std::string definition;
  bool comment = false;
};

bool ChooseSides(const SourceText& source, const DeckRequest& request,
                 const std::vector<Identifier>& identifiers, Sides& sides,
                 Diagnostics& diagnostics) {
  auto fail = [&](std::string text) {
    Report(diagnostics, {.file = source.name,
                         .level = Level::Error,
                         .text = text + "; the file's identifiers are " +
                                 IdentifierList(identifiers)});
    return false;
  };
  const Identifier* term = identifiers.empty() ? nullptr : &identifiers[0];
  if (!request.from.empty()) term = FindIdentifier(identifiers, request.from);
  if (term == nullptr)
    return fail(request.from.empty() ? "the file has no identifier"
                                     : "no identifier is " + request.from);
  const Identifier* definition = nullptr;
  if (!request.to.empty()) {
    definition = FindIdentifier(identifiers, request.to);
    if (definition == nullptr) return fail("no identifier is " + request.to);
    if (definition == term)
      return fail("--from and --to name the same identifier");
  } else {
    for (const Identifier& i : identifiers) {
      if (&i != term) {
        definition = &i;
        break;
      }
    }
  }
  sides = {.term = term->id,
           .definition = definition ? definition->id : "",
           .comment = definition == nullptr};
  return true;
}

// The entry numbers of the lesson --lesson names, with the lessons inside
// it.
bool LessonEntries(const SourceText& source, const KvtmlFile& file,
                   std::string_view wanted, std::set<std::string>& entries,
                   Diagnostics& diagnostics) {
  std::vector<bool> chosen(file.lessons.size());
  std::string names;
  bool found = false;
  for (std::size_t i = 0; i < file.lessons.size(); ++i) {
    const KvtmlLesson& lesson = file.lessons[i];
    names += (names.empty() ? "" : ", ") + lesson.name;
    // A lesson comes after the one it is inside.
    chosen[i] =
        lesson.name == wanted || (lesson.parent >= 0 && chosen[lesson.parent]);
    found |= chosen[i];
    if (chosen[i]) entries.insert(lesson.entries.begin(), lesson.entries.end());
  }
  if (found) return true;
  Report(diagnostics, {.file = source.name,
                       .level = Level::Error,
                       .text = "no lesson is named " + std::string(wanted) +
                               "; the file's lessons are " +
                               (names.empty() ? "none" : names)});
  return false;
}

// The last line start found: the entries ask for their lines in the order
// of the file, so that each is found from the one before.
struct LineCursor {
  long line = 1;
  std::size_t start = 0;
};

// Where line `line` starts (lines end at LF, CR LF and CR alone, as a
// message counts them), or 0 past the last line.
std::size_t LineStart(const SourceText& source, long line, LineCursor& cursor) {
  if (line < 1) return 0;
  if (line < cursor.line) {
    // Asked out of order: every line's start, once.
    if (source.lineStarts.empty()) PlaceAt(source, 0);
    return static_cast<std::size_t>(line) <= source.lineStarts.size()
               ? source.lineStarts[line - 1]
               : 0;
  }
  const char* text = source.text.data();
  const char* end = text + source.text.size();
  while (cursor.line < line) {
    const char* at =
        text::FindAnyOf(text + cursor.start, end, '\n', '\r', '\n');
    if (at == end) return 0;
    std::size_t next = static_cast<std::size_t>(at - text) + 1;
    if (*at == '\r' && at + 1 < end && at[1] == '\n') ++next;
    cursor = {.line = cursor.line + 1, .start = next};
  }
  return cursor.start;
}

// Where a text came from, for messages: its very characters when the line
// of its element shows them, else the start of that line.
FieldPlace FieldOf(const SourceText& source, long line, std::string_view text,
                   LineCursor& cursor) {
  std::size_t start = LineStart(source, line, cursor);
  std::string_view near = source.text.substr(
      0, std::min(source.text.size(), start + text.size() + 512));
  std::size_t at =
      text.empty() ? std::string_view::npos : near.find(text, start);
  if (at != std::string_view::npos)
    start = at;
  else
    text = {};
  if (start + text.size() >= FieldPlace::kNone) return {};
  return {.start = static_cast<std::uint32_t>(start),
          .end = static_cast<std::uint32_t>(start + text.size())};
}

struct Texts {
  KvtmlContent* term = nullptr;
  KvtmlContent* definition = nullptr;
};

// The texts of an entry's term and definition; either may be missing.
Texts EntryTexts(KvtmlFile& file, const KvtmlEntry& entry, const Sides& sides) {
  Texts texts;
  for (KvtmlTranslation& translation : TranslationsOf(file, entry)) {
    if (translation.id == sides.term) {
      texts.term = &translation.text;
      if (sides.comment) texts.definition = &translation.comment;
    } else if (!sides.comment && translation.id == sides.definition) {
      texts.definition = &translation.text;
    }
  }
  return texts;
}

// A text of the deck's, a view of the file's texts it keeps: cleaned,
// unless it is this tool's own export; most hold no line break and are
// only trimmed.
std::string_view CardText(std::string_view texts, const KvtmlContent& content,
                          Deck& deck) {
  std::string_view text = ContentText(texts, content);
  if (deck.exact) return text;
  if (HasLineBreak(text)) return deck.texts.emplace_back(CleanText(text));
  return TrimBlanks(text);
}

// A card from two texts, or false when either is missing or empty. The
// texts of this tool's own export are taken as they are.
bool AddCard(const SourceText& source, std::string_view fileTexts,
             const Texts& texts, LineCursor& cursor, Deck& deck) {
  if (texts.term == nullptr || texts.definition == nullptr ||
      !texts.term->found || !texts.definition->found)
    return false;
  std::string_view t = CardText(fileTexts, *texts.term, deck);
  std::string_view d = CardText(fileTexts, *texts.definition, deck);
  if (!deck.exact && (t.empty() || d.empty())) return false;
  deck.cards.push_back(
      {.term = t,
       .definition = d,
       .termField = FieldOf(source, texts.term->line, t, cursor),
       .definitionField = FieldOf(source, texts.definition->line, d, cursor)});
  return true;
}

void ReportLeftOut(const SourceText& source, int leftOut, long firstLine,
                   Diagnostics& diagnostics) {
  if (leftOut == 0) return;
  Report(diagnostics,
         {.file = source.name,
          .line = static_cast<int>(firstLine),
          .level = Level::Warning,
          .text = CountText(leftOut, "entry", "entries") +
                  " without both a term and a definition left out (the "
                  "first of them here)"});
}

// Every entry that the lesson holds (any, without --lesson) and that has
// both texts is a card; the others are counted.
void MakeCards(const SourceText& source, const DeckRequest& request,
               KvtmlFile& file, const Sides& sides,
               const std::set<std::string>& lesson, Deck& deck,
               Diagnostics& diagnostics) {
  deck.cards.reserve(file.entries.size());
  int leftOut = 0;
  long firstLine = 0;
  LineCursor cursor;
  // The cards are views of the file's texts, which the deck now holds.
  std::string_view fileTexts = deck.texts.emplace_back(std::move(file.texts));
  for (KvtmlEntry& entry : file.entries) {
    if (!request.lesson.empty() && !lesson.contains(entry.id)) continue;
    if (AddCard(source, fileTexts, EntryTexts(file, entry, sides), cursor,
                deck))
      continue;
    if (leftOut++ == 0) firstLine = entry.line;
  }
  ReportLeftOut(source, leftOut, firstLine, diagnostics);
}

// The second version's identifiers and lessons, as the request chooses
// them; the first version's original and translation.
bool ChooseEntries(const SourceText& source, const DeckRequest& request,
                   const KvtmlFile& file, Sides& sides,
                   std::set<std::string>& lesson, Diagnostics& diagnostics) {
  if (file.version.starts_with("2") || !file.identifiers.empty()) {
    return ChooseSides(source, request, file.identifiers, sides, diagnostics) &&
           (request.lesson.empty() ||
            LessonEntries(source, file, request.lesson, lesson, diagnostics));
  }
  if (request.from.empty() && request.to.empty() && request.lesson.empty()) {
    sides = {.term = "o", .definition = "t"};
    return true;
  }
  Report(diagnostics,
         {.file = source.name,
          .level = Level::Error,
          .text = "a vocabulary file of the first version has no "
                  "identifiers or lessons to choose with --from, --to or "
                  "--lesson"});
  return false;
}

// The title names the topic, unless it is only a file name.
std::string TitleOf(const KvtmlFile& file) {
  std::string title = CleanText(file.title);
  return LowerExtension(title) == "kvtml" ? "" : title;
}

}  // namespace

bool IsKvtmlSource(const SourceText& source, const DeckRequest& request) {
  if (request.format) return *request.format == Format::Kvtml;
  if (LowerExtension(source.name) == "kvtml") return true;
  std::string_view head = source.text.substr(0, 1024);
  std::size_t first = head.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && head[first] == '<' &&
         head.find("<kvtml") != std::string_view::npos;
}

bool ReadKvtmlDeck(const SourceText& source, const DeckRequest& request,
                   Deck& deck, Diagnostics& diagnostics) {
  int errorsBefore = diagnostics.errors;
  deck.format = Format::Kvtml;
  KvtmlFile file;
  if (!ParseKvtml(source, file, diagnostics)) return false;
  auto fail = [&](int line, const char* text) {
    Report(diagnostics, {.file = source.name,
                         .line = line,
                         .level = Level::Error,
                         .text = text});
    return false;
  };
  if (file.declaresEntities)
    return fail(0,
                "the file declares entities of its own, which a vocabulary "
                "file does not; they are not expanded");
  if (file.rootName != "kvtml")
    return fail(static_cast<int>(file.rootLine),
                "XML, but not a vocabulary file: its outermost element is "
                "not <kvtml>");
  deck.deckName = TitleOf(file);
  deck.exact = file.generator == kKvtmlGenerator;
  Sides sides;
  std::set<std::string> lesson;
  if (!ChooseEntries(source, request, file, sides, lesson, diagnostics))
    return false;
  MakeCards(source, request, file, sides, lesson, deck, diagnostics);
  if (request.swap) {
    for (Card& card : deck.cards) {
      std::swap(card.term, card.definition);
      std::swap(card.termField, card.definitionField);
    }
  }
  return diagnostics.errors == errorsBefore;
}

}  // namespace topic_tool
