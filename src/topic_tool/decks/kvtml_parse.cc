// libxml2's SAX2 push parser over the whole text at once: each element's
// place is known from the names of the elements open around it. The
// library is loaded when the first vocabulary file is read, as the HTML
// parser is, not at every start of the tool.
#include "topic_tool/decks/kvtml_parse.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>

#include <dlfcn.h>
#include <libxml/parser.h>
#include <sys/mman.h>

namespace topic_tool {
namespace {

// The calls of the parser this makes, once it is loaded.
struct XmlParser {
  decltype(&xmlCreatePushParserCtxt) create = nullptr;
  decltype(&xmlCtxtUseOptions) options = nullptr;
  decltype(&xmlParseChunk) parse = nullptr;
  decltype(&xmlFreeParserCtxt) freeContext = nullptr;
  decltype(&xmlFreeDoc) freeDocument = nullptr;
  std::string failure{};  // why it could not be loaded
};

template <typename Call>
void Find(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
}

const XmlParser& Parser() {
  static const XmlParser parser = [] {
    XmlParser loaded;
    // Kept loaded until the end, as the HTML parser keeps it.
    void* library = dlopen(QUILLORY_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) {
      Find(library, "xmlCreatePushParserCtxt", loaded.create);
      Find(library, "xmlCtxtUseOptions", loaded.options);
      Find(library, "xmlParseChunk", loaded.parse);
      Find(library, "xmlFreeParserCtxt", loaded.freeContext);
      Find(library, "xmlFreeDoc", loaded.freeDocument);
    }
    if (!loaded.create || !loaded.options || !loaded.parse ||
        !loaded.freeContext || !loaded.freeDocument) {
      const char* why = dlerror();
      loaded.failure = std::string(QUILLORY_LIBXML2_SONAME) + ", " +
                       (why != nullptr ? why : "incomplete");
    }
    return loaded;
  }();
  return parser;
}

struct ContextFree {
  void operator()(xmlParserCtxt* context) const {
    Parser().freeContext(context);
  }
};

struct FirstError {
  bool seen = false;
  int line = 0;
  std::string text{};
};

struct Reader {
  xmlParserCtxt* context = nullptr;
  KvtmlFile* file = nullptr;
  std::vector<std::string_view> path{};  // the open elements' names
  std::string* capture = nullptr;        // where an element's text goes
  KvtmlContent* content = nullptr;       // the entry's text it is, if one
  std::size_t captureDepth = 0;
  std::vector<int> openLessons{};  // of the open containers
  FirstError first{};
};

std::string_view Name(const xmlChar* name) {
  return reinterpret_cast<const char*>(name);
}

long Line(const Reader& reader) {
  return reader.context && reader.context->input ? reader.context->input->line
                                                 : 0;
}

// SAX2 gives each attribute as its name, prefix, URI, and value's bounds.
std::string AttributeOf(int count, const xmlChar** attributes,
                        std::string_view name) {
  for (int i = 0; i < count; ++i) {
    const xmlChar** attribute = attributes + 5 * i;
    if (Name(attribute[0]) == name)
      return std::string(reinterpret_cast<const char*>(attribute[3]),
                         attribute[4] - attribute[3]);
  }
  return "";
}

void Capture(Reader& reader, std::string& into) {
  reader.capture = &into;
  reader.captureDepth = reader.path.size();
}

void CaptureText(Reader& reader, KvtmlContent& text) {
  if (text.found) return;
  text.found = true;
  text.line = static_cast<std::int32_t>(Line(reader));
  text.start = static_cast<std::uint32_t>(reader.file->texts.size());
  Capture(reader, reader.file->texts);
  reader.content = &text;
}

void StartInLessons(Reader& reader, std::string_view name, int count,
                    const xmlChar** attributes) {
  std::vector<KvtmlLesson>& lessons = reader.file->lessons;
  std::size_t depth = reader.path.size();
  bool inContainer = reader.path[depth - 2] == "container";
  if (name == "container" && (depth == 3 || inContainer)) {
    int parent = reader.openLessons.empty() ? -1 : reader.openLessons.back();
    lessons.push_back({.parent = parent});
    reader.openLessons.push_back(static_cast<int>(lessons.size()) - 1);
  } else if (inContainer && !reader.openLessons.empty()) {
    KvtmlLesson& lesson = lessons[reader.openLessons.back()];
    if (name == "name") Capture(reader, lesson.name);
    if (name == "entry")
      lesson.entries.push_back(AttributeOf(count, attributes, "id"));
  }
}

// The second version: <entries><entry><translation><text>; the first:
// <e><o> and <t>.
void StartInEntries(Reader& reader, std::string_view name, int count,
                    const xmlChar** attributes) {
  std::deque<KvtmlEntry>& entries = reader.file->entries;
  std::vector<KvtmlTranslation>& translations = reader.file->translations;
  std::size_t depth = reader.path.size();
  std::string_view parent = reader.path[depth - 2];
  if (depth == 3 && parent == "entries" && name == "entry") {
    entries.push_back({.id = AttributeOf(count, attributes, "id"),
                       .line = Line(reader),
                       .firstTranslation = translations.size()});
  } else if (depth == 4 && parent == "entry" && name == "translation" &&
             !entries.empty()) {
    translations.push_back({.id = AttributeOf(count, attributes, "id")});
    ++entries.back().translationCount;
  } else if (depth == 5 && parent == "translation" &&
             reader.path[2] == "entry" && !entries.empty() &&
             entries.back().translationCount > 0) {
    KvtmlTranslation& translation = translations.back();
    if (name == "text") CaptureText(reader, translation.text);
    if (name == "comment") CaptureText(reader, translation.comment);
  } else if (depth == 2 && name == "e") {
    entries.push_back(
        {.line = Line(reader), .firstTranslation = translations.size()});
  } else if (depth == 3 && parent == "e" && (name == "o" || name == "t") &&
             !entries.empty()) {
    for (const KvtmlTranslation& t :
         TranslationsOf(*reader.file, entries.back())) {
      if (t.id == name) return;
    }
    translations.push_back({.id = std::string(name)});
    ++entries.back().translationCount;
    CaptureText(reader, translations.back().text);
  }
}

void StartInHead(Reader& reader, std::string_view name, int count,
                 const xmlChar** attributes) {
  KvtmlFile& file = *reader.file;
  std::size_t depth = reader.path.size();
  std::string_view parent = reader.path[depth - 2];
  if (depth == 3 && parent == "information") {
    if (name == "title") Capture(reader, file.title);
    if (name == "generator") Capture(reader, file.generator);
  } else if (depth == 3 && parent == "identifiers" && name == "identifier") {
    file.identifiers.push_back({.id = AttributeOf(count, attributes, "id")});
  } else if (depth == 4 && parent == "identifier" &&
             !file.identifiers.empty()) {
    if (name == "name") Capture(reader, file.identifiers.back().name);
    if (name == "locale") Capture(reader, file.identifiers.back().locale);
  }
}

void Start(void* data, const xmlChar* localName, const xmlChar*, const xmlChar*,
           int, const xmlChar**, int count, int, const xmlChar** attributes) {
  Reader& reader = *static_cast<Reader*>(data);
  std::string_view name = Name(localName);
  reader.path.push_back(name);
  // Inside a text, elements are part of its content.
  if (reader.capture != nullptr) return;
  if (reader.path.size() == 1) {
    reader.file->rootName = name;
    reader.file->rootLine = Line(reader);
    reader.file->version = AttributeOf(count, attributes, "version");
  } else if (reader.path[1] == "lessons" && reader.path.size() >= 3) {
    StartInLessons(reader, name, count, attributes);
  } else if (reader.path[1] == "entries" || reader.path[1] == "e") {
    StartInEntries(reader, name, count, attributes);
  } else {
    StartInHead(reader, name, count, attributes);
  }
}

void End(void* data, const xmlChar* localName, const xmlChar*, const xmlChar*) {
  Reader& reader = *static_cast<Reader*>(data);
  if (reader.capture != nullptr) {
    if (reader.path.size() == reader.captureDepth) {
      reader.capture = nullptr;
      reader.content = nullptr;
    }
  } else if (Name(localName) == "container" && reader.path.size() >= 3 &&
             reader.path[1] == "lessons" && !reader.openLessons.empty()) {
    reader.openLessons.pop_back();
  }
  reader.path.pop_back();
}

void Characters(void* data, const xmlChar* text, int length) {
  Reader& reader = *static_cast<Reader*>(data);
  if (reader.capture == nullptr) return;
  reader.capture->append(reinterpret_cast<const char*>(text), length);
  if (reader.content != nullptr)
    reader.content->size += static_cast<std::uint32_t>(length);
}

// Entities of its own would have to be expanded, and no vocabulary program
// writes them: they are noted, never kept.
void EntityDeclared(void* data, const xmlChar*, int, const xmlChar*,
                    const xmlChar*, xmlChar*) {
  static_cast<Reader*>(data)->file->declaresEntities = true;
}

// Whether the library's handler takes a const error or not, by version.
const xmlStructuredErrorFunc kKeepFirst = [](void* data, auto error) {
  FirstError& first = static_cast<Reader*>(data)->first;
  if (first.seen || error == nullptr || error->level < XML_ERR_ERROR) return;
  first = {.seen = true,
           .line = error->line,
           .text = error->message ? error->message : ""};
  while (!first.text.empty() &&
         (first.text.back() == '\n' || first.text.back() == ' '))
    first.text.pop_back();
};

// The size of the system's large pages, and the least room worth asking
// them for.
constexpr std::uintptr_t kLargePage = 2 << 20;
constexpr std::size_t kLargeRoom = 2 * kLargePage;

// Fresh room costs a fault a page when it is first written: the whole
// large pages within it are asked for as such. Only a hint.
void AskForLargePages(void* data, std::size_t room) {
  if (room < kLargeRoom) return;
  auto from = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t start = (from + kLargePage - 1) / kLargePage * kLargePage;
  std::uintptr_t end = (from + room) / kLargePage * kLargePage;
  if (end > start)
    madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// A second version's translation of one text takes at least 48 bytes of
// the file, and the texts are never longer than the file's own: room for
// that many at once, of which only what they fill is ever touched, so that
// neither is moved as it grows.
void Reserve(std::size_t bytes, KvtmlFile& file) {
  constexpr std::size_t kLeastTranslation = 48;
  file.translations.reserve(bytes / kLeastTranslation);
  file.texts.reserve(bytes);
  AskForLargePages(file.translations.data(),
                   file.translations.capacity() * sizeof(KvtmlTranslation));
  AskForLargePages(file.texts.data(), file.texts.capacity());
}

}  // namespace

bool ParseKvtml(const SourceText& source, KvtmlFile& file,
                Diagnostics& diagnostics) {
  if (source.text.size() > static_cast<std::size_t>(INT_MAX)) {
    Report(diagnostics, {.file = source.name,
                         .level = Level::Error,
                         .text = "larger than the XML parser reads (2 GiB)"});
    return false;
  }
  const XmlParser& parser = Parser();
  if (!parser.failure.empty()) {
    Report(diagnostics,
           {.file = source.name,
            .level = Level::Error,
            .text = "the XML parser could not be loaded (" + parser.failure +
                    "); install libxml2 and import again"});
    return false;
  }
  xmlSAXHandler handler{};
  handler.initialized = XML_SAX2_MAGIC;
  handler.startElementNs = Start;
  handler.endElementNs = End;
  handler.characters = Characters;
  handler.ignorableWhitespace = Characters;
  handler.cdataBlock = Characters;
  handler.entityDecl = EntityDeclared;
  handler.serror = kKeepFirst;
  Reader reader{.file = &file};
  Reserve(source.text.size(), file);
  std::unique_ptr<xmlParserCtxt, ContextFree> context(
      parser.create(&handler, &reader, nullptr, 0, nullptr));
  if (!context) throw std::bad_alloc();
  reader.context = context.get();
  // The text is UTF-8 already, whatever the declaration says.
  parser.options(context.get(),
                 XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_IGNORE_ENC);
  // A piece at a time, so that the parser's copy of the text stays small:
  // given all at once it would hold a second copy of the whole file.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string_view rest = source.text;
  for (; rest.size() > kPiece; rest.remove_prefix(kPiece))
    parser.parse(context.get(), rest.data(), static_cast<int>(kPiece), 0);
  parser.parse(context.get(), rest.data(), static_cast<int>(rest.size()), 1);
  // The parser keeps entity declarations in a document of its own when the
  // handler does not.
  if (context->myDoc != nullptr) {
    parser.freeDocument(context->myDoc);
    context->myDoc = nullptr;
  }
  if (context->wellFormed) return true;
  Report(diagnostics,
         {.file = source.name,
          .line = reader.first.line,
          .level = Level::Error,
          .text = "not well-formed XML" +
                  (reader.first.text.empty() ? "" : ": " + reader.first.text)});
  return false;
}

}  // namespace topic_tool
