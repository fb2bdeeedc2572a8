// An HTML fragment to its plain text through libxml2's HTML parser.
#include "topic_tool/decks/html_text.h"

#include <cstring>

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

}  // namespace

std::string HtmlText(std::string_view html) {
  if (html.empty()) return {};
  htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()),
                                  nullptr, "UTF-8",
                                  HTML_PARSE_NOIMPLIED | HTML_PARSE_NOERROR |
                                      HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  std::string text;
  if (doc != nullptr) CollectText(doc->children, text);
  xmlFreeDoc(doc);
  int replaced = 0;
  return WithoutSoundReferences(CollapseSpace(text::LossyUtf8(text, replaced)));
}

}  // namespace topic_tool
