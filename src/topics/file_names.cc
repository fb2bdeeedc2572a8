// Checking and shaping data file names.
#include "topics/file_names.h"

#include <algorithm>
#include <cstdio>

#include "console/program_end.h"

namespace topics {
namespace {

// Decides whether a name may name a data file, says why not, and shapes names for the search.
// CheckFileName and FileNameFault share the same two finders, one for bytes and one for parts, so
// the error number and the words agree on what is refused. Bytes are looked at before parts, and a
// name is split by NameParts before its points are counted. ShortName works on a single part and
// measures it in characters of the given encoding.
constexpr std::string_view kForbiddenBytes = "\"+,;<=>[]|*?";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ByteAllowed(std::string_view name, std::size_t i) {
  // Where char is signed, bytes from 80h on would be negative and count as control bytes; as
  // unsigned they pass.
  unsigned char byte = static_cast<unsigned char>(name[i]);
  if (byte < 0x20) return false;
  if (kForbiddenBytes.find(name[i]) != std::string_view::npos) return false;
  // A colon only ends a one-letter drive name at the very start.
  if (name[i] == ':') return i == 1 && IsLetter(name[0]);
  return true;
}

// "." and ".." name directories; any other part holds at most one point.
bool PartAllowed(std::string_view part) {
  if (part == "." || part == "..") return true;
  int points = 0;
  for (char c : part) points += c == '.';
  return points < 2;
}

// The bytes of the first `count` characters of `text`, each with the
// combining marks after it.
std::size_t CharactersBytes(std::string_view text, int count,
                            text::TextEncoding encoding) {
  if (encoding == text::TextEncoding::CodePage437) {
    return std::min(text.size(), static_cast<std::size_t>(count));
  }
  std::size_t at = 0;
  while (at < text.size()) {
    text::TextCharacter c = text::DecodeCharacter(text, at, encoding);
    // The count goes down only for characters that take up a column, so marks of no width stay
    // with the letter before them. With a count of 8, the ninth such character finds it at 0 and
    // ends the loop before its bytes are added.
    if (c.columns > 0 && count-- == 0) break;
    at += c.size;
  }
  return at;
}

std::size_t FirstBadByte(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!ByteAllowed(name, i)) return i;
  }
  return std::string_view::npos;
}

// The result points into `parts`, so the vector must outlive it. FileNameFault keeps its vector in
// a variable for this; CheckFileName merely compares with null while its temporary still exists.
const std::string* FirstBadPart(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (!PartAllowed(part)) return &part;
  }
  return nullptr;
}

}  // namespace

int CheckFileName(std::string_view name) {
  if (name.empty()) return console::kBadFileNameOrNumber;
  if (FirstBadByte(name) != std::string_view::npos)
    return console::kBadFileName;
  if (FirstBadPart(NameParts(name)) != nullptr) return console::kBadFileName;
  return 0;
}

std::string FileNameFault(std::string_view name) {
  if (name.empty()) return "the name is empty";
  std::size_t bad = FirstBadByte(name);
  if (bad != std::string_view::npos) {
    unsigned char byte = static_cast<unsigned char>(name[bad]);
    // A colon is refused for its place, not for what it is, so it gets its own words.
    if (name[bad] == ':') {
      return "a colon may only follow a one-letter drive name at its start";
    }
    char shown[40];
    if (byte < 0x20) {
      std::snprintf(shown, sizeof shown, "the control byte %02Xh", byte);
    } else {
      // The byte is printable here: what remains is one of kForbiddenBytes.
      std::snprintf(shown, sizeof shown, "%c", byte);
    }
    return std::string("a file name may not hold ") + shown;
  }
  std::vector<std::string> parts = NameParts(name);
  if (const std::string* part = FirstBadPart(parts)) {
    return "a file name may hold only one point, and " + *part + " holds more";
  }
  return {};
}

std::vector<std::string> NameParts(std::string_view name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Runs one step past the last byte so that the end closes the last part as a separator would.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    // Leading, doubled and trailing separators leave nothing behind, so "\X.DAT" and "X.DAT" give
    // the same parts.
    if (i > start) parts.emplace_back(name.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::string ShortName(std::string_view part, text::TextEncoding encoding) {
  std::size_t point = part.find('.');
  // Without a point the position is npos and the stem is the whole part. For ".PROFILE" the stem
  // is empty and the result is ".PRO"; "." and ".." come out unchanged.
  std::string_view stem = part.substr(0, point);
  std::string shortName(stem.substr(0, CharactersBytes(stem, 8, encoding)));
  if (point != std::string_view::npos) {
    std::string_view extension = part.substr(point + 1);
    shortName += '.';
    shortName += extension.substr(0, CharactersBytes(extension, 3, encoding));
  }
  return shortName;
}

}  // namespace topics
