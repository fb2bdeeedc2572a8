// The two forms of a text field and the topic file made of them.
#include "topic_tool/writing/field_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/byte_scan.h"
#include "topics/data_file.h"

namespace topic_tool {
namespace {

bool Holds(std::string_view text, char c) {
  // Reached only for a text that needs quotes, which an empty one never does.
  return std::memchr(text.data(), c, text.size()) != nullptr;
}

bool NeedsQuotes(std::string_view text) {
  // The checks below read the first and last character, so an empty text must leave here.
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  return text.front() == ' ' || text.front() == '\t' || text.front() == '"' ||
         text.back() == ' ' ||
         text::FindAnyOf(text.data(), end, ',', '\r', '\n') != end;
}

}  // namespace

FieldForm FormOf(std::string text) {
  FieldForm form{.text = std::move(text)};
  if (!NeedsQuotes(form.text)) return form;
  form.quoted = true;
  // A mark inside a text that needs no quotes, as in say "hi" twice, does not get this far and
  // stays a quotation mark.
  if (form.text.find('"') != std::string::npos) {
    std::replace(form.text.begin(), form.text.end(), '"', '\'');
    form.quotesReplaced = true;
    // An apostrophe needs no quotes: the text may now stand as it is.
    form.quoted = NeedsQuotes(form.text);
  }
  return form;
}

WrittenField AppendTextField(std::string& out, std::string_view text) {
  WrittenField written{.quoted = NeedsQuotes(text)};
  if (written.quoted) out += '"';
  // Taken after the opening mark, so the range covers the text alone.
  written.at = out.size();
  written.size = text.size();
  out += text;
  if (written.quoted && Holds(text, '"')) {
    // Starts at the text, so that neither the opening mark nor fields already in `out` are
    // changed.
    auto start = out.begin() + static_cast<std::ptrdiff_t>(written.at);
    std::replace(start, out.end(), '"', '\'');
    written.quotesReplaced = true;
    // An apostrophe needs no quotes: the text may now stand as it is.
    written.quoted = NeedsQuotes(std::string_view(out).substr(written.at));
    // With the opening mark gone the text begins one byte earlier. For `out` "x" and the text "a"
    // in quotation marks, `at` goes from 2 to 1 while `size` stays 3.
    if (!written.quoted) out.erase(--written.at, 1);
  }
  if (written.quoted) out += '"';
  out += "\r\n";
  return written;
}

std::size_t MaxTextBytes(const FieldForm& form) {
  return form.quoted ? topics::kMaxFieldBytes - 1 : topics::kMaxFieldBytes;
}

std::size_t MaxTextBytes(const WrittenField& written) {
  return written.quoted ? topics::kMaxFieldBytes - 1 : topics::kMaxFieldBytes;
}

void AppendField(std::string& out, const FieldForm& form) {
  if (form.quoted) out += '"';
  out += form.text;
  if (form.quoted) out += '"';
  out += "\r\n";
}

std::string TopicFileBytes(bool utf8, const std::vector<FieldForm>& terms,
                           const std::vector<FieldForm>& definitions) {
  std::string bytes;
  if (utf8) bytes += kUtf8Mark;
  bytes += std::to_string(terms.size()) + "\r\n";
  // Pairs go by index: `definitions` must have at least as many entries as `terms`, whose size is
  // also the count written above.
  for (std::size_t i = 0; i < terms.size(); ++i) {
    AppendField(bytes, terms[i]);
    AppendField(bytes, definitions[i]);
  }
  return bytes;
}

}  // namespace topic_tool
