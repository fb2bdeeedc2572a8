// Line breaks to blanks, and the trimming of blanks.
#include "topic_tool/card_text.h"

namespace topic_tool {

// Turns imported text into a one-line field. CR LF is taken as one break, so "a\r\nb" becomes "a
// b" with a single blank, and breaks at either end are then trimmed like other blanks.
std::u32string CleanText(std::u32string_view text) {
  std::u32string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    clean.push_back(c == U'\r' || c == U'\n' ? U' ' : c);
  }
  return std::u32string(TrimBlanks(clean));
}

// The result points into `text` and copies nothing, so it lives no longer than that text; a text
// of blanks alone gives an empty view.
std::u32string_view TrimBlanks(std::u32string_view text) {
  std::size_t start = text.find_first_not_of(U' ');
  if (start == std::u32string_view::npos) return {};
  std::size_t end = text.find_last_not_of(U' ');
  return text.substr(start, end - start + 1);
}

}  // namespace topic_tool
