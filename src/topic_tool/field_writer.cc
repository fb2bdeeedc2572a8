// The two forms of a text field and the topic file made of them.
#include "topic_tool/field_writer.h"

#include <algorithm>
#include <utility>

#include "topics/data_file.h"

namespace topic_tool {
namespace {

// The empty text returns first because front() and back() need a character. A tab counts only at
// the front, a blank at either end.
bool NeedsQuotes(std::string_view text) {
  if (text.empty()) return false;
  return text.find_first_of(",\r\n") != std::string_view::npos ||
         text.front() == ' ' || text.front() == '\t' || text.front() == '"' ||
         text.back() == ' ';
}

}  // namespace

// A quoted field has no escape for an inner quotation mark, so those become apostrophes: "hi" ends
// as a bare 'hi', while "hi", he said stays quoted for its comma. A text like say "hi" needs no
// quotes and keeps its own.
FieldForm FormOf(std::string text) {
  FieldForm form{.text = std::move(text)};
  if (!NeedsQuotes(form.text)) return form;
  form.quoted = true;
  if (form.text.find('"') != std::string::npos) {
    std::replace(form.text.begin(), form.text.end(), '"', '\'');
    form.quotesReplaced = true;
    // An apostrophe needs no quotes: the text may now stand as it is.
    form.quoted = NeedsQuotes(form.text);
  }
  return form;
}

std::size_t MaxTextBytes(const FieldForm& form) {
  return form.quoted ? topics::kMaxFieldBytes - 1 : topics::kMaxFieldBytes;
}

void AppendField(std::string& out, const FieldForm& form) {
  if (form.quoted) out += '"';
  out += form.text;
  if (form.quoted) out += '"';
  out += "\r\n";
}

// Both vectors must have the same length, as `definitions` is indexed by the count of `terms`.
std::string TopicFileBytes(bool utf8, const std::vector<FieldForm>& terms,
                           const std::vector<FieldForm>& definitions) {
  std::string bytes;
  std::size_t size = 16;
  // The 8 covers a card's two line ends (4 bytes) and up to four quotation marks.
  for (std::size_t i = 0; i < terms.size(); ++i)
    size += terms[i].text.size() + definitions[i].text.size() + 8;
  bytes.reserve(size);
  if (utf8) bytes += kUtf8Mark;
  bytes += std::to_string(terms.size()) + "\r\n";
  for (std::size_t i = 0; i < terms.size(); ++i) {
    AppendField(bytes, terms[i]);
    AppendField(bytes, definitions[i]);
  }
  return bytes;
}

}  // namespace topic_tool
