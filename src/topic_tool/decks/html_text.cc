// An HTML fragment to its plain text through libxml2's HTML parser, loaded
// when the first HTML deck is read rather than at every start of the tool.
#include "topic_tool/decks/html_text.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "text/unicode_text.h"

namespace topic_tool {
namespace {

// Elements that start on a line of their own, so that their text does not
// run into the text before them.
constexpr const char* kBlockElements[] = {
    "br", "div", "p",          "li",  "ul", "ol", "tr",
    "td", "th",  "table",      "h1",  "h2", "h3", "h4",
    "h5", "h6",  "blockquote", "pre", "hr", "dd", "dt"};
// Elements whose content is not shown.
constexpr const char* kHiddenElements[] = {"script", "style", "head", "title"};

bool NameIn(const xmlChar* name, const char* const* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(name), names[i]) == 0)
      return true;
  }
  return false;
}

void CollectText(const xmlNode* node, std::string& text) {
  for (; node != nullptr; node = node->next) {
    if (node->type == XML_TEXT_NODE && node->content != nullptr) {
      text += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ELEMENT_NODE) {
      if (NameIn(node->name, kHiddenElements, std::size(kHiddenElements)))
        continue;
      bool block =
          NameIn(node->name, kBlockElements, std::size(kBlockElements));
      if (block) text += ' ';
      CollectText(node->children, text);
      if (block) text += ' ';
    }
  }
}

bool IsHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Runs of white space shown as one blank; a no-break space as a blank of
// its own, since Anki's editor writes one for every second typed blank.
std::string CollapseSpace(std::string_view text) {
  constexpr std::string_view kNoBreakSpace = "\xC2\xA0";
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHtmlSpace(text[i])) {
      if (shown.empty() || shown.back() != ' ') shown.push_back(' ');
    } else if (text.substr(i).starts_with(kNoBreakSpace)) {
      shown.push_back(' ');
      ++i;
    } else {
      shown.push_back(text[i]);
    }
  }
  return shown;
}

std::string WithoutSoundReferences(std::string text) {
  for (std::size_t at = text.find("[sound:"); at != std::string::npos;
       at = text.find("[sound:", at)) {
    std::size_t end = text.find(']', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return lower;
}

// The <style> and <script> elements with their content, which are never
// shown. The HTML parser takes one at the start of a fragment for the
// document's head and everything after it with it, so they go first.
std::string WithoutRawElements(std::string_view html) {
  std::string lower = LowerAscii(html);
  if (lower.find("<style") == std::string::npos &&
      lower.find("<script") == std::string::npos)
    return std::string(html);
  std::string kept;
  std::size_t from = 0;
  for (;;) {
    std::size_t style = lower.find("<style", from);
    std::size_t script = lower.find("<script", from);
    std::size_t open = std::min(style, script);
    if (open == std::string::npos) break;
    const char* close = open == style ? "</style" : "</script";
    // An element never closed runs to the end of the text.
    std::size_t end = lower.find(close, open);
    if (end != std::string::npos) end = lower.find('>', end);
    end = end == std::string::npos ? lower.size() : end + 1;
    kept.append(html, from, open - from);
    from = end;
  }
  kept.append(html, from);
  return kept;
}

// The two calls of the parser this makes, once it is loaded.
struct HtmlParser {
  decltype(&htmlReadMemory) read = nullptr;
  decltype(&xmlFreeDoc) free = nullptr;
  std::string failure{};  // why it could not be loaded
};

const HtmlParser& Parser() {
  static const HtmlParser parser = [] {
    HtmlParser loaded;
    // Kept loaded until the end: the documents' memory is its own.
    void* library = dlopen(QUILLORY_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) {
      loaded.read = reinterpret_cast<decltype(&htmlReadMemory)>(
          dlsym(library, "htmlReadMemory"));
      loaded.free =
          reinterpret_cast<decltype(&xmlFreeDoc)>(dlsym(library, "xmlFreeDoc"));
    }
    if (loaded.read == nullptr || loaded.free == nullptr) {
      const char* why = dlerror();
      loaded.failure = std::string(QUILLORY_LIBXML2_SONAME) + ", " +
                       (why != nullptr ? why : "incomplete");
    }
    return loaded;
  }();
  return parser;
}

}  // namespace

bool HtmlParserLoads(std::string& failure) {
  failure = Parser().failure;
  return failure.empty();
}

std::string HtmlText(std::string_view fragment) {
  if (fragment.empty()) return {};
  std::string html = WithoutRawElements(fragment);
  if (html.empty()) return {};
  const HtmlParser& parser = Parser();
  if (parser.read == nullptr) return {};
  htmlDocPtr doc =
      parser.read(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                  HTML_PARSE_NOIMPLIED | HTML_PARSE_NOERROR |
                      HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  std::string text;
  if (doc != nullptr) CollectText(doc->children, text);
  if (doc != nullptr) parser.free(doc);
  int replaced = 0;
  return WithoutSoundReferences(CollapseSpace(text::LossyUtf8(text, replaced)));
}

}  // namespace topic_tool
