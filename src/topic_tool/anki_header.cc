// Anki's header lines, one table row per key.
#include "topic_tool/anki_header.h"

#include <algorithm>
#include <string_view>

#include "topic_tool/card_text.h"

namespace topic_tool {
namespace {

using Apply = bool (*)(std::u32string_view value, AnkiHeader& header);

struct SeparatorName {
  std::u32string_view name;
  char32_t separator;
};

// The names stand in lower case because the value is lowered before it is compared.
constexpr SeparatorName kSeparatorNames[] = {
    {.name = U"tab", .separator = U'\t'},
    {.name = U"comma", .separator = U','},
    {.name = U"semicolon", .separator = U';'},
    {.name = U"space", .separator = U' '},
    {.name = U"pipe", .separator = U'|'},
    {.name = U"colon", .separator = U':'},
};

// Lowers A to Z only; other letters stay as they are, which is enough for the ASCII names and keys
// it is compared with.
std::u32string Lower(std::u32string_view text) {
  std::u32string lower(text);
  for (char32_t& c : lower) {
    if (c >= U'A' && c <= U'Z') c += 32;
  }
  return lower;
}

bool ApplySeparator(std::u32string_view value, AnkiHeader& header) {
  std::u32string name = Lower(TrimBlanks(value));
  for (const SeparatorName& row : kSeparatorNames) {
    if (name == row.name) {
      header.separator = row.separator;
      return true;
    }
  }
  // Measured on the untrimmed value, so that a lone space can be the separator; once trimmed it
  // would be empty. The price is that a blank before a literal separator makes two characters and
  // is refused.
  if (value.size() != 1) return false;
  header.separator = value[0];
  return true;
}

bool ApplyHtml(std::u32string_view value, AnkiHeader& header) {
  std::u32string flag = Lower(TrimBlanks(value));
  if (flag != U"true" && flag != U"false") return false;
  header.html = flag == U"true";
  return true;
}

bool ApplyMetaColumn(std::u32string_view value, AnkiHeader& header) {
  std::u32string_view digits = TrimBlanks(value);
  // Four digits at most keep the sum at 9999 or less, so the int below cannot overflow.
  if (digits.empty() || digits.size() > 4 ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char32_t c) { return c >= U'0' && c <= U'9'; }))
    return false;
  int column = 0;
  for (char32_t c : digits) column = column * 10 + static_cast<int>(c - U'0');
  // Columns count from 1, so "0" is refused. "12" runs 0, 1, 12 and passes.
  if (column < 1) return false;
  // The four column keys share this list, in the order of their lines; which key a number came
  // from is not kept, nor are repeats dropped.
  header.metaColumns.push_back(column);
  return true;
}

bool ApplyDeck(std::u32string_view value, AnkiHeader& header) {
  header.deck = TrimBlanks(value);
  return true;
}

// For keys that are known but have no effect: any value is accepted, and the line still counts as
// header instead of ending it.
bool Ignore(std::u32string_view, AnkiHeader&) { return true; }

struct HeaderKey {
  std::u32string_view key;
  Apply apply;
};

// Keys are matched whole and in lower case. A key missing here ends the header at its line, so one
// without effect still needs a row.
constexpr HeaderKey kHeaderKeys[] = {
    {.key = U"separator", .apply = ApplySeparator},
    {.key = U"html", .apply = ApplyHtml},
    {.key = U"guid column", .apply = ApplyMetaColumn},
    {.key = U"notetype column", .apply = ApplyMetaColumn},
    {.key = U"deck column", .apply = ApplyMetaColumn},
    {.key = U"tags column", .apply = ApplyMetaColumn},
    {.key = U"deck", .apply = ApplyDeck},
    {.key = U"notetype", .apply = Ignore},
    {.key = U"columns", .apply = Ignore},
    {.key = U"tags", .apply = Ignore},
    {.key = U"if matches", .apply = Ignore},
};

// The row for a header line, or null for a line that is not one. In "#html:true" the colon is at
// 5, so four characters from 1 give "html". Blanks are not trimmed: "# html:true" finds no row.
const HeaderKey* KeyOf(std::u32string_view line) {
  std::size_t colon = line.find(U':');
  if (!line.starts_with(U'#') || colon == std::u32string_view::npos)
    return nullptr;
  std::u32string key = Lower(line.substr(1, colon - 1));
  for (const HeaderKey& row : kHeaderKeys) {
    if (key == row.key) return &row;
  }
  return nullptr;
}

}  // namespace

AnkiHeader ReadAnkiHeader(const SourceText& source, Diagnostics& diagnostics) {
  AnkiHeader header;
  std::u32string_view text = source.text;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of(U"\r\n", at);
    if (end == std::u32string_view::npos) end = text.size();
    std::u32string_view line = text.substr(at, end - at);
    const HeaderKey* key = KeyOf(line);
    // The first line that is no header line ends the header, an empty one included; later lines
    // that look like headers are data.
    if (key == nullptr) break;
    header.found = true;
    std::u32string_view value = line.substr(line.find(U':') + 1);
    // A refused value is reported at the start of its line and reading goes on, so one pass
    // reports each bad line.
    if (!key->apply(value, header)) {
      ReportAt(diagnostics, source, at, Level::Error,
               "this Anki header line has a value Anki does not write");
    }
    // Steps over one line end, be it CR, LF or CR LF. For "#html:true\r\nq" `end` goes from 10 to
    // 12, where the data begins.
    if (end < text.size() && text[end] == U'\r') ++end;
    if (end < text.size() && text[end] == U'\n') ++end;
    at = end;
  }
  // The start of the first line that is not a header line, or the text's size when the header is
  // all there is.
  header.dataStart = at;
  return header;
}

}  // namespace topic_tool
