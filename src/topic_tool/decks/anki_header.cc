// Anki's header lines, one table row per key.
#include "topic_tool/decks/anki_header.h"

#include <algorithm>
#include <string_view>

#include "text/unicode_text.h"
#include "topic_tool/decks/card_text.h"

namespace topic_tool {
namespace {

using Apply = bool (*)(std::string_view value, AnkiHeader& header);

struct SeparatorName {
  std::string_view name;
  char32_t separator;
};

constexpr SeparatorName kSeparatorNames[] = {
    {.name = "tab", .separator = U'\t'},
    {.name = "comma", .separator = U','},
    {.name = "semicolon", .separator = U';'},
    {.name = "space", .separator = U' '},
    {.name = "pipe", .separator = U'|'},
    {.name = "colon", .separator = U':'},
};

// Changes ASCII letters only, 'A' (65) to 'a' (97), whatever the locale; the bytes of other UTF-8
// characters stay as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c += 32;
  }
  return lower;
}

bool ApplySeparator(std::string_view value, AnkiHeader& header) {
  std::string name = Lower(TrimBlanks(value));
  for (const SeparatorName& row : kSeparatorNames) {
    if (name == row.name) {
      header.separator = row.separator;
      return true;
    }
  }
  // Any other one character stands for itself.
  if (value.empty()) return false;
  std::size_t length = 0;
  char32_t c = text::CharacterAt(value, 0, length);
  // The character must fill the whole value: "ab" has 2 bytes but its first character takes 1, so
  // it is refused.
  if (length != value.size()) return false;
  header.separator = c;
  return true;
}

bool ApplyHtml(std::string_view value, AnkiHeader& header) {
  std::string flag = Lower(TrimBlanks(value));
  if (flag != "true" && flag != "false") return false;
  header.html = flag == "true";
  return true;
}

bool ApplyMetaColumn(std::string_view value, AnkiHeader& header) {
  std::string_view digits = TrimBlanks(value);
  // Four digits at most keep the number within 9999, so the sum below cannot overflow.
  if (digits.empty() || digits.size() > 4 ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  int column = 0;
  for (char c : digits) column = column * 10 + (c - '0');
  // Columns count from 1, and the deck reader subtracts 1 to get an index; a 0 would wrap round to
  // a huge one.
  if (column < 1) return false;
  header.metaColumns.push_back(column);
  return true;
}

bool ApplyDeck(std::string_view value, AnkiHeader& header) {
  header.deck = TrimBlanks(value);
  return true;
}

// Accepting the line still matters: it is passed over as a header line instead of becoming the
// first record.
bool Ignore(std::string_view, AnkiHeader&) { return true; }

struct HeaderKey {
  std::string_view key;
  Apply apply;
};

constexpr HeaderKey kHeaderKeys[] = {
    {.key = "separator", .apply = ApplySeparator},
    {.key = "html", .apply = ApplyHtml},
    {.key = "guid column", .apply = ApplyMetaColumn},
    {.key = "notetype column", .apply = ApplyMetaColumn},
    {.key = "deck column", .apply = ApplyMetaColumn},
    {.key = "tags column", .apply = ApplyMetaColumn},
    {.key = "deck", .apply = ApplyDeck},
    {.key = "notetype", .apply = Ignore},
    {.key = "columns", .apply = Ignore},
    {.key = "tags", .apply = Ignore},
    {.key = "if matches", .apply = Ignore},
};

// Returns a row of the static table, or null when the line is not a header line. "#Tags column:3"
// gives the key "tags column". Whole keys are compared, so "deck" and "deck column" cannot be
// confused.
const HeaderKey* KeyOf(std::string_view line) {
  std::size_t colon = line.find(':');
  if (!line.starts_with('#') || colon == std::string_view::npos) return nullptr;
  std::string key = Lower(line.substr(1, colon - 1));
  for (const HeaderKey& row : kHeaderKeys) {
    if (key == row.key) return &row;
  }
  return nullptr;
}

}  // namespace

AnkiHeader ReadAnkiHeader(const SourceText& source, Diagnostics& diagnostics) {
  AnkiHeader header;
  std::string_view text = source.text;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    const HeaderKey* key = KeyOf(line);
    if (key == nullptr) break;
    header.found = true;
    std::string_view value = line.substr(line.find(':') + 1);
    // A refused value leaves the header's fields unchanged, and reading goes on, so one pass
    // reports every bad line.
    if (!key->apply(value, header)) {
      ReportAt(diagnostics, source, at, Level::Error,
               "this Anki header line has a value Anki does not write");
    }
    // Steps over CR LF, or either one alone. In "#separator:tab" with CR LF, end goes from 14 to
    // 16. An empty line after it is left for the next turn, where it ends the header.
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    at = end;
  }
  // Stays 0 when there is no header line, and is the text's size when nothing follows the header.
  header.dataStart = at;
  return header;
}

}  // namespace topic_tool
