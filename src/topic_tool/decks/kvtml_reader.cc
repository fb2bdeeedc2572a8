// Reading a vocabulary file with libxml2: its identifiers, lessons and
// entries, and from them the cards the user asked for.
#include "topic_tool/decks/kvtml_reader.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "topic_tool/decks/card_text.h"
#include "topic_tool/decks/kvtml_writer.h"

namespace topic_tool {
namespace {

using Node = const xmlNode*;

struct Identifier {
  std::string id;
  std::string name;
  std::string locale;
};

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return Lower(x) == Lower(y); });
}

bool Named(Node node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE &&
         reinterpret_cast<const char*>(node->name) == name;
}

// The element children of `parent` named `name`, in order.
std::vector<Node> Children(Node parent, std::string_view name) {
  std::vector<Node> found;
  if (parent == nullptr) return found;
  for (Node child = parent->children; child != nullptr; child = child->next) {
    if (Named(child, name)) found.push_back(child);
  }
  return found;
}

Node Child(Node parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (Node child = parent->children; child != nullptr; child = child->next) {
    if (Named(child, name)) return child;
  }
  return nullptr;
}

std::string Owned(xmlChar* text) {
  std::string owned = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return owned;
}

std::string Attribute(Node node, const char* name) {
  return Owned(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

std::string Content(Node node) {
  return node == nullptr ? std::string() : Owned(xmlNodeGetContent(node));
}

std::string LowerExtension(const std::string& name) {
  std::size_t point = name.find_last_of("./");
  if (point == std::string::npos || name[point] != '.') return "";
  std::string extension = name.substr(point + 1);
  for (char& c : extension) c = Lower(c);
  return extension;
}

// The parser's first error: the later ones follow from it.
struct FirstError {
  bool seen = false;
  int line = 0;
  std::string text;
};

// Whether the library's handler takes a const error or not, by version.
const xmlStructuredErrorFunc kKeepFirst = [](void* data, auto error) {
  auto* first =
      static_cast<FirstError*>(static_cast<xmlParserCtxt*>(data)->_private);
  if (first->seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  *first = {.seen = true,
            .line = error->line,
            .text = error->message ? error->message : ""};
  while (!first->text.empty() &&
         (first->text.back() == '\n' || first->text.back() == ' '))
    first->text.pop_back();
};

using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// The text is UTF-8 already, whatever the declaration says. Nothing is
// fetched: not the DTD the file names, not an entity.
Document Parse(const SourceText& source, Diagnostics& diagnostics) {
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) return nullptr;
  FirstError first;
  context->_private = &first;
  context->sax->serror = kKeepFirst;
  Document doc(xmlCtxtReadMemory(
      context.get(), source.text.data(), static_cast<int>(source.text.size()),
      nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT));
  if (!doc || !context->wellFormed) {
    Report(diagnostics,
           {.file = source.name,
            .line = first.line,
            .level = Level::Error,
            .text = "not well-formed XML" +
                    (first.text.empty() ? "" : ": " + first.text)});
    return nullptr;
  }
  // Entities of its own would have to be expanded, and no vocabulary
  // program writes them.
  if (doc->intSubset != nullptr && doc->intSubset->entities != nullptr) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "the file declares entities of its own, which a "
                    "vocabulary file does not; they are not expanded"});
    return nullptr;
  }
  return doc;
}

std::vector<Identifier> IdentifiersOf(Node root) {
  std::vector<Identifier> identifiers;
  for (Node node : Children(Child(root, "identifiers"), "identifier")) {
    identifiers.push_back({.id = Attribute(node, "id"),
                           .name = Content(Child(node, "name")),
                           .locale = Content(Child(node, "locale"))});
  }
  return identifiers;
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

void CollectLessonEntries(Node container, std::set<std::string>& entries) {
  for (Node entry : Children(container, "entry"))
    entries.insert(Attribute(entry, "id"));
  for (Node inner : Children(container, "container"))
    CollectLessonEntries(inner, entries);
}

void FindLessons(Node parent, std::string_view wanted, bool& found,
                 std::set<std::string>& entries, std::string& names) {
  for (Node container : Children(parent, "container")) {
    std::string name = Content(Child(container, "name"));
    names += (names.empty() ? "" : ", ") + name;
    if (name == wanted) {
      found = true;
      CollectLessonEntries(container, entries);
    } else {
      FindLessons(container, wanted, found, entries, names);
    }
  }
}

// The entry numbers of the lesson --lesson names, with its sub-lessons.
bool LessonEntries(const SourceText& source, Node root, std::string_view wanted,
                   std::set<std::string>& entries, Diagnostics& diagnostics) {
  bool found = false;
  std::string names;
  FindLessons(Child(root, "lessons"), wanted, found, entries, names);
  if (found) return true;
  Report(diagnostics, {.file = source.name,
                       .level = Level::Error,
                       .text = "no lesson is named " + std::string(wanted) +
                               "; the file's lessons are " +
                               (names.empty() ? "none" : names)});
  return false;
}

// Where a text came from, for messages: its very characters when the line
// of its element shows them, else the start of that line.
const SourceField* FieldOf(const SourceText& source, Node node,
                           std::string_view text, Deck& deck) {
  if (source.lineStarts.empty()) PlaceAt(source, 0);
  long line = xmlGetLineNo(node);
  std::size_t start = 0;
  if (line >= 1 && static_cast<std::size_t>(line) <= source.lineStarts.size())
    start = source.lineStarts[line - 1];
  std::string_view near = source.text.substr(
      0, std::min(source.text.size(), start + text.size() + 512));
  std::size_t at =
      text.empty() ? std::string_view::npos : near.find(text, start);
  if (at != std::string_view::npos)
    start = at;
  else
    text = {};
  deck.fields.push_back(
      {.start = start, .end = start + text.size(), .value = text});
  return &deck.fields.back();
}

struct Texts {
  Node termNode = nullptr;
  Node definitionNode = nullptr;
};

// The elements that hold an entry's term and definition; either may be
// missing.
Texts EntryTexts(Node entry, const Sides& sides) {
  Texts texts;
  for (Node translation : Children(entry, "translation")) {
    std::string id = Attribute(translation, "id");
    if (id == sides.term) {
      texts.termNode = Child(translation, "text");
      if (sides.comment) texts.definitionNode = Child(translation, "comment");
    } else if (!sides.comment && id == sides.definition) {
      texts.definitionNode = Child(translation, "text");
    }
  }
  return texts;
}

// A card from two elements, or false when either is missing or empty. The
// texts of this tool's own export are taken as they are.
bool AddCard(const SourceText& source, Node termNode, Node definitionNode,
             Deck& deck) {
  std::string term = Content(termNode);
  std::string definition = Content(definitionNode);
  if (deck.exact) {
    if (termNode == nullptr || definitionNode == nullptr) return false;
  } else {
    term = CleanText(term);
    definition = CleanText(definition);
    if (term.empty() || definition.empty()) return false;
  }
  std::string_view t = deck.texts.emplace_back(std::move(term));
  std::string_view d = deck.texts.emplace_back(std::move(definition));
  const SourceField* termField = FieldOf(source, termNode, t, deck);
  const SourceField* definitionField = FieldOf(source, definitionNode, d, deck);
  deck.cards.push_back({.term = t,
                        .definition = d,
                        .termField = termField,
                        .definitionField = definitionField});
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

// The first version: <e> entries of an original <o> and translations <t>.
void ReadFirstVersion(const SourceText& source, Node root, Deck& deck,
                      Diagnostics& diagnostics) {
  std::vector<Node> entries = Children(root, "e");
  deck.fields.reserve(2 * entries.size());
  int leftOut = 0;
  long firstLine = 0;
  for (Node entry : entries) {
    if (AddCard(source, Child(entry, "o"), Child(entry, "t"), deck)) continue;
    if (leftOut++ == 0) firstLine = xmlGetLineNo(entry);
  }
  ReportLeftOut(source, leftOut, firstLine, diagnostics);
}

bool ReadSecondVersion(const SourceText& source, const DeckRequest& request,
                       Node root, Deck& deck, Diagnostics& diagnostics) {
  Sides sides;
  std::set<std::string> lesson;
  if (!ChooseSides(source, request, IdentifiersOf(root), sides, diagnostics) ||
      (!request.lesson.empty() &&
       !LessonEntries(source, root, request.lesson, lesson, diagnostics)))
    return false;
  std::vector<Node> entries = Children(Child(root, "entries"), "entry");
  // The cards point into the fields, which must not move.
  deck.fields.reserve(2 * entries.size());
  int leftOut = 0;
  long firstLine = 0;
  for (Node entry : entries) {
    if (!request.lesson.empty() && !lesson.contains(Attribute(entry, "id")))
      continue;
    Texts texts = EntryTexts(entry, sides);
    if (AddCard(source, texts.termNode, texts.definitionNode, deck)) continue;
    if (leftOut++ == 0) firstLine = xmlGetLineNo(entry);
  }
  ReportLeftOut(source, leftOut, firstLine, diagnostics);
  return true;
}

// The title names the topic, unless it is only a file name.
std::string TitleOf(Node root) {
  std::string title =
      CleanText(Content(Child(Child(root, "information"), "title")));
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
  Document doc = Parse(source, diagnostics);
  if (!doc) return false;
  Node root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !Named(root, "kvtml")) {
    Report(diagnostics,
           {.file = source.name,
            .line = root ? static_cast<int>(xmlGetLineNo(root)) : 0,
            .level = Level::Error,
            .text = "XML, but not a vocabulary file: its outermost element "
                    "is not <kvtml>"});
    return false;
  }
  deck.deckName = TitleOf(root);
  deck.exact = Content(Child(Child(root, "information"), "generator")) ==
               kKvtmlGenerator;
  if (Attribute(root, "version").starts_with("2") ||
      Child(root, "entries") != nullptr) {
    if (!ReadSecondVersion(source, request, root, deck, diagnostics))
      return false;
  } else if (!request.from.empty() || !request.to.empty() ||
             !request.lesson.empty()) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "a vocabulary file of the first version has no "
                    "identifiers or lessons to choose with --from, --to or "
                    "--lesson"});
    return false;
  } else {
    ReadFirstVersion(source, root, deck, diagnostics);
  }
  if (request.swap) {
    for (Card& card : deck.cards) {
      std::swap(card.term, card.definition);
      std::swap(card.termField, card.definitionField);
    }
  }
  return diagnostics.errors == errorsBefore;
}

}  // namespace topic_tool
