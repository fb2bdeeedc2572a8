// An HTML fragment to its plain text through libxml2's HTML parser.
#include "topic_tool/html_text.h"

#include <cstring>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "topic_tool/unicode_text.h"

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

bool IsHtmlSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f';
}

// Runs of white space shown as one blank; a no-break space as a blank of
// its own, since Anki's editor writes one for every second typed blank.
std::u32string CollapseSpace(std::u32string_view text) {
  std::u32string shown;
  for (char32_t c : text) {
    if (IsHtmlSpace(c)) {
      if (shown.empty() || shown.back() != U' ') shown.push_back(U' ');
    } else {
      shown.push_back(c == 0xA0 ? U' ' : c);
    }
  }
  return shown;
}

std::u32string WithoutSoundReferences(std::u32string text) {
  for (std::size_t at = text.find(U"[sound:"); at != std::u32string::npos;
       at = text.find(U"[sound:", at)) {
    std::size_t end = text.find(U']', at);
    if (end == std::u32string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

}  // namespace

std::u32string HtmlText(std::u32string_view html) {
  std::string bytes = Utf8Of(html);
  if (bytes.empty()) return {};
  htmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                  nullptr, "UTF-8",
                                  HTML_PARSE_NOIMPLIED | HTML_PARSE_NOERROR |
                                      HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  std::string text;
  if (doc != nullptr) CollectText(doc->children, text);
  xmlFreeDoc(doc);
  int replaced = 0;
  return WithoutSoundReferences(CollapseSpace(DecodeUtf8Lossy(text, replaced)));
}

}  // namespace topic_tool
