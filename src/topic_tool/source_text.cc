// Decoding a deck's bytes with iconv and finding lines in the result.
#include "topic_tool/source_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "topic_tool/unicode_text.h"

namespace topic_tool {
namespace {

// Turns a deck's bytes into characters and any offset among them into a line and column for
// messages. ReadSource loads a file and passes its bytes to DecodeSource, which chooses the
// encoding from kMarks, fills `text` through DecodeWith and has FindLines fill `lineStarts`.
// PlaceAt and ReportAt search `lineStarts`, so FindLines must have run on the same text before
// either is called.
struct ByteOrderMark {
  std::string_view bytes;
  const char* iconvName;
  const char* described;
};

// None of the marks is the start of another, so their order is free. The UTF-16 names state the
// byte order because the mark is cut off before decoding.
constexpr ByteOrderMark kMarks[] = {
    {.bytes = "\xEF\xBB\xBF",
     .iconvName = "UTF-8",
     .described = "UTF-8 with a byte-order mark"},
    {.bytes = "\xFF\xFE",
     .iconvName = "UTF-16LE",
     .described = "UTF-16 (little-endian)"},
    {.bytes = "\xFE\xFF",
     .iconvName = "UTF-16BE",
     .described = "UTF-16 (big-endian)"},
};

void FindLines(SourceText& source) {
  const std::u32string& text = source.text;
  source.lineStarts.assign(1, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Steps from CR to its LF so that the pair ends one line: "a\r\nb" gives starts 0 and 3, not
    // 0, 2 and 3.
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
    if (text[i] == U'\r' || text[i] == U'\n')
      source.lineStarts.push_back(i + 1);
  }
}

}  // namespace

bool DecodeSource(std::string_view bytes, SourceText& source,
                  Diagnostics& diagnostics) {
  const char* from = "UTF-8";
  source.encoding = "UTF-8";
  for (const ByteOrderMark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) {
      // From here on `bytes` excludes the mark, and `consumed` counts from the shortened start.
      bytes.remove_prefix(mark.bytes.size());
      from = mark.iconvName;
      source.encoding = mark.described;
      break;
    }
  }
  std::size_t consumed = 0;
  bool whole = DecodeWith(from, bytes, source.text, consumed);
  // Needed after a failed decoding too, since ReportAt below looks up its place in `lineStarts`.
  FindLines(source);
  if (whole) return true;
  std::string text = "the text is not " + source.encoding;
  // The first test keeps bytes[consumed] in range; when no byte is left to name, or the source is
  // UTF-16, the general message stands.
  if (consumed < bytes.size() && std::string_view(from) == "UTF-8") {
    char byteText[8];
    std::snprintf(byteText, sizeof byteText, "%02X",
                  static_cast<unsigned char>(bytes[consumed]));
    text = std::string("byte ") + byteText +
           " is not UTF-8 here; save the deck as UTF-8 (a spreadsheet's "
           "\"CSV UTF-8\" or \"Unicode text\")";
  }
  ReportAt(diagnostics, source, source.text.size(), Level::Error, text);
  return false;
}

bool ReadSource(const std::string& path, SourceText& source,
                Diagnostics& diagnostics) {
  source.name = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Report(diagnostics,
           {.file = path,
            .level = Level::Error,
            .text = std::string("cannot be read: ") + std::strerror(errno)});
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)),
                    std::istreambuf_iterator<char>());
  if (in.bad()) {
    Report(diagnostics,
           {.file = path, .level = Level::Error, .text = "cannot be read"});
    return false;
  }
  return DecodeSource(bytes, source, diagnostics);
}

SourcePlace PlaceAt(const SourceText& source, std::size_t offset) {
  auto after = std::upper_bound(source.lineStarts.begin(),
                                source.lineStarts.end(), offset);
  std::size_t line =
      static_cast<std::size_t>(after - source.lineStarts.begin());
  return {.line = static_cast<int>(line),
          .column = static_cast<int>(offset - source.lineStarts[line - 1] + 1)};
}

void ReportAt(Diagnostics& diagnostics, const SourceText& source,
              std::size_t offset, Level level, std::string text) {
  SourcePlace place = PlaceAt(source, offset);
  Report(diagnostics, {.file = source.name,
                       .line = place.line,
                       .column = place.column,
                       .level = level,
                       .text = std::move(text)});
}

std::string CharacterName(char32_t c) {
  char code[16];
  // Pads to four digits and grows beyond that, as in U+00E9 and U+1F600.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // Control characters and combining marks would not show between quotes.
  bool invisible = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
                   (c >= 0x300 && c < 0x370) || (c >= 0x20D0 && c < 0x2100) ||
                   (c >= 0xFE20 && c < 0xFE30);
  if (invisible) return code;
  std::string name = std::string(code) + " '";
  AppendUtf8(name, c);
  return name + "'";
}

}  // namespace topic_tool
