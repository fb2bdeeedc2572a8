// Line breaks to blanks, and the trimming of blanks.
#include "topic_tool/decks/card_text.h"

#include <cstring>

namespace topic_tool {

std::string CleanText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Skips the LF while c still holds the CR, so the pair gives one blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    clean.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  // Trimming comes last, so blanks made from line breaks at the ends go too.
  return std::string(TrimBlanks(clean));
}

bool HasLineBreak(std::string_view text) {
  // An empty view may hold a null pointer, which memchr must not be given.
  if (text.empty()) return false;
  return std::memchr(text.data(), '\n', text.size()) != nullptr ||
         std::memchr(text.data(), '\r', text.size()) != nullptr;
}

// The result points into the caller's text, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

}  // namespace topic_tool
