// Taking a deck's bytes as UTF-8 (iconv for UTF-16) and finding its lines.
#include "topic_tool/files/source_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "text/text_encoding.h"
#include "text/text_position.h"
#include "text/unicode_text.h"

namespace topic_tool {
namespace {

struct ByteOrderMark {
  std::string_view bytes;
  // Also decides the path in Decode: "UTF-8" is checked in place, any other name is converted.
  const char* iconvName;
  const char* described;
};

constexpr ByteOrderMark kMarks[] = {
    {.bytes = text::kUtf8ByteOrderMark,
     .iconvName = "UTF-8",
     .described = "UTF-8 with a byte-order mark"},
    {.bytes = "\xFF\xFE",
     .iconvName = "UTF-16LE",
     .described = "UTF-16 (little-endian)"},
    {.bytes = "\xFE\xFF",
     .iconvName = "UTF-16BE",
     .described = "UTF-16 (big-endian)"},
};

// `bytes` is the whole file, which source.bytes holds.
bool Decode(std::string_view bytes, SourceText& source,
            Diagnostics& diagnostics) {
  // Without a mark the bytes are taken as UTF-8, so UTF-16 is recognized only by its mark.
  const char* from = "UTF-8";
  source.encoding = "UTF-8";
  for (const ByteOrderMark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) {
      // Dropped before anything is measured, so offsets and columns count from the first byte
      // after the mark.
      bytes.remove_prefix(mark.bytes.size());
      from = mark.iconvName;
      source.encoding = mark.described;
      break;
    }
  }
  std::size_t consumed = 0;
  bool utf8 = std::string_view(from) == "UTF-8";
  if (utf8) {
    consumed = text::ValidUtf8Prefix(bytes);
    // A view into the file's bytes, not a copy, ending just before the first fault.
    source.text = bytes.substr(0, consumed);
  } else {
    std::string converted;
    text::ConvertToUtf8(from, bytes, converted, consumed);
    // `bytes` may itself view `owned` (DecodeSource passes it so), and this assignment ends what
    // it points to; from here on only its size may be used on this path. The text is viewed after
    // the move, because a short string's characters do not keep their address when it is moved.
    source.bytes.owned = std::move(converted);
    source.text = source.bytes.owned;
  }
  // `consumed` counts bytes of the input, so this holds after a conversion too, where the text has
  // another length.
  if (consumed == bytes.size()) return true;
  std::string text = "the text is not " + source.encoding;
  if (utf8) {
    char byteText[8];
    // Without the cast a negative char would be widened with its sign, and FF would come out as a
    // run of Fs.
    std::snprintf(byteText, sizeof byteText, "%02X",
                  static_cast<unsigned char>(bytes[consumed]));
    text = std::string("byte ") + byteText +
           " is not UTF-8 here; save the deck as UTF-8 (a spreadsheet's "
           "\"CSV UTF-8\" or \"Unicode text\")";
  }
  // The text stops at the fault, so its size is the fault's offset in UTF-8. After a conversion
  // `consumed` would not do, being an offset in the UTF-16 bytes.
  ReportAt(diagnostics, source, source.text.size(), Level::Error, text);
  return false;
}

}  // namespace

bool DecodeSource(std::string_view bytes, SourceText& source,
                  Diagnostics& diagnostics) {
  // Copied first, because source.text will point into these bytes and must not depend on how long
  // the caller keeps its own.
  source.bytes.owned.assign(bytes);
  return Decode(source.bytes.owned, source, diagnostics);
}

bool DecodeReadBytes(SourceText& source, Diagnostics& diagnostics) {
  return Decode(source.bytes.read.View(), source, diagnostics);
}

bool ReadSource(const std::string& path, SourceText& source,
                Diagnostics& diagnostics) {
  // Set before decoding, since ReportAt takes the file name of its message from here.
  source.name = path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  topics::FileBytes& bytes = source.bytes.read;
  bool read = fd >= 0 && topics::ReadFileBytes(fd, bytes);
  // Taken before close, which may change errno.
  int readError = fd < 0 ? errno : bytes.systemError;
  if (fd >= 0) close(fd);
  // Running out of memory is thrown and not reported as a fault of the file.
  if (!read && readError == ENOMEM) throw std::bad_alloc();
  if (!read || bytes.changed) {
    Report(diagnostics,
           {.file = path,
            .level = Level::Error,
            .text = read ? std::string("changed while it was read (cut short "
                                       "or written to); import it again once "
                                       "nothing writes to it")
                         : std::string("cannot be read: ") +
                               std::strerror(readError)});
    return false;
  }
  return Decode(bytes.View(), source, diagnostics);
}

SourcePlace PlaceAt(const SourceText& source, std::size_t offset) {
  // Empty means not yet looked for, as a found list has at least the 0 of the first line. The
  // starts are kept through a const reference, so first calls from two threads on one source would
  // race, and they fit only while `text` stays the same.
  if (source.lineStarts.empty())
    source.lineStarts = text::LineStarts(source.text);
  text::TextPosition at = text::PositionAt(source.text, source.lineStarts,
                                           offset, text::TextEncoding::Utf8);
  return {.line = at.line, .column = at.column};
}

SourcePlace PlaceCountedTo(const SourceText& source, std::size_t offset) {
  if (!source.lineStarts.empty()) return PlaceAt(source, offset);
  std::string_view upTo = source.text.substr(0, offset + 1);
  text::TextPosition at = text::PositionAt(source.text, text::LineStarts(upTo),
                                           offset, text::TextEncoding::Utf8);
  return {.line = at.line, .column = at.column};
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
  // At least four digits, more where needed: U+00E9, but U+1F600.
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // Control characters and combining marks would not show between quotes.
  bool invisible = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
                   (c >= 0x300 && c < 0x370) || (c >= 0x20D0 && c < 0x2100) ||
                   (c >= 0xFE20 && c < 0xFE30);
  // For U+0301 the code stands alone, as the accent would settle on the opening quote.
  if (invisible) return code;
  std::string name = std::string(code) + " '";
  text::AppendUtf8(name, c);
  return name + "'";
}

}  // namespace topic_tool
