// Taking a deck's bytes as UTF-8 (iconv for UTF-16) and finding its lines.
#include "topic_tool/files/source_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "text/text_encoding.h"
#include "text/text_position.h"
#include "text/unicode_text.h"
#include "topic_tool/files/mapped_file.h"
#include "topic_tool/files/together.h"

namespace topic_tool {
namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* iconvName;
  const char* described;
};

// No mark is the beginning of another, so their order does not matter. Text with none of them is
// taken as UTF-8.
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

// How many bytes at the start of `bytes` are UTF-8, as
// text::ValidUtf8Prefix counts them; a deck of megabytes is looked at in
// parts at once. A part begins on a byte that is no continuation byte, so
// that a character is never cut in two: four continuation bytes in a row
// are no UTF-8 anyway, and the part before finds that.
std::size_t Utf8Prefix(std::string_view bytes) {
  constexpr std::size_t kPartBytes = std::size_t{1} << 20;
  unsigned parts = JobsFor(bytes.size(), kPartBytes);
  if (parts < 2) return text::ValidUtf8Prefix(bytes);
  auto continuation = [&](std::size_t at) {
    // The bounds check lets a cut that reaches the end of the bytes stop there.
    return at < bytes.size() &&
           (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
  };
  std::vector<std::size_t> cuts{0};
  for (unsigned k = 1; k < parts; ++k) {
    // With 10 bytes and 3 parts the cuts aim at 3 and 6, and the last part runs to 10. The max
    // keeps them in ascending order when the previous cut was moved forward. A cut that lands on
    // the second byte of a two-byte character moves on by one, leaving that character whole in the
    // part before.
    std::size_t cut = std::max(cuts.back(), bytes.size() / parts * k);
    for (int step = 0; step < 4 && continuation(cut); ++step) ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(bytes.size());
  std::vector<std::size_t> valid(parts);
  std::vector<std::function<void()>> jobs;
  for (unsigned k = 0; k < parts; ++k) {
    // Each job writes only its own entry of `valid`, which has its full size already, so no lock
    // is needed. `k` is captured by value because the loop goes on changing it.
    jobs.emplace_back([&, k] {
      valid[k] =
          text::ValidUtf8Prefix(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]));
    });
  }
  RunTogether(jobs);
  // The first part that falls short ends the prefix, however good the later ones are: if the
  // second part starts at 100 and 40 of its bytes are valid, the result is 140.
  for (unsigned k = 0; k < parts; ++k) {
    if (cuts[k] + valid[k] < cuts[k + 1]) return cuts[k] + valid[k];
  }
  return bytes.size();
}

// `bytes` is the whole file, which source.bytes holds.
bool Decode(std::string_view bytes, SourceText& source,
            Diagnostics& diagnostics) {
  const char* from = "UTF-8";
  source.encoding = "UTF-8";
  for (const ByteOrderMark& mark : kMarks) {
    if (bytes.starts_with(mark.bytes)) {
      bytes.remove_prefix(mark.bytes.size());
      from = mark.iconvName;
      source.encoding = mark.described;
      break;
    }
  }
  std::size_t consumed = 0;
  bool utf8 = std::string_view(from) == "UTF-8";
  if (utf8) {
    consumed = Utf8Prefix(bytes);
    source.text = bytes.substr(0, consumed);
  } else {
    // Converted into a separate string because `bytes` may be a view of source.bytes.owned. Once
    // that is replaced below, only the size of `bytes` may still be used, not its contents.
    std::string converted;
    text::ConvertToUtf8(from, bytes, converted, consumed);
    source.bytes.owned = std::move(converted);
    source.text = source.bytes.owned;
  }
  // Both numbers count input bytes after the byte-order mark, also for UTF-16, where the converted
  // text has another length.
  if (consumed == bytes.size()) return true;
  std::string text = "the text is not " + source.encoding;
  if (utf8) {
    char byteText[8];
    std::snprintf(byteText, sizeof byteText, "%02X",
                  static_cast<unsigned char>(bytes[consumed]));
    text = std::string("byte ") + byteText +
           " is not UTF-8 here; save the deck as UTF-8 (a spreadsheet's "
           "\"CSV UTF-8\" or \"Unicode text\")";
  }
  // The end of the decoded text is where the first bad input would have stood, so this offset
  // gives the right place for either encoding.
  ReportAt(diagnostics, source, source.text.size(), Level::Error, text);
  return false;
}

// The whole file, read as it comes (a pipe or /proc has no size to go by).
bool ReadWhole(int fd, std::string& bytes) {
  bytes.resize(65536);
  std::size_t got = 0;
  for (;;) {
    // A full buffer must grow before the next read: a read of zero bytes returns 0, which would
    // pass for the end of the file.
    if (got == bytes.size()) bytes.resize(2 * got);
    ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return true;
}

}  // namespace

SourceBytes::~SourceBytes() { UnmapWholeFile(mapped, mappedSize); }

bool DecodeSource(std::string_view bytes, SourceText& source,
                  Diagnostics& diagnostics) {
  source.bytes.owned.assign(bytes);
  // Decodes the copy, not the caller's bytes, because source.text goes on viewing what it was
  // decoded from.
  return Decode(source.bytes.owned, source, diagnostics);
}

bool ReadSource(const std::string& path, SourceText& source,
                Diagnostics& diagnostics) {
  source.name = path;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Mapping is tried first; an empty file, a pipe or a failed mapping gives nullptr and is read
  // instead. If open failed, neither is tried.
  bool read = fd >= 0 && ((source.bytes.mapped = MapWholeFile(
                               fd, source.bytes.mappedSize)) != nullptr ||
                          ReadWhole(fd, source.bytes.owned));
  // Saved before close, which may change errno. A mapping stays valid after its descriptor is
  // closed.
  int readError = errno;
  if (fd >= 0) close(fd);
  if (!read) {
    Report(diagnostics, {.file = path,
                         .level = Level::Error,
                         .text = std::string("cannot be read: ") +
                                 std::strerror(readError)});
    return false;
  }
  std::string_view bytes =
      source.bytes.mapped != nullptr
          ? std::string_view(source.bytes.mapped, source.bytes.mappedSize)
          : std::string_view(source.bytes.owned);
  return Decode(bytes, source, diagnostics);
}

// Hands the bytes over to the caller. The mapping is exchanged for nullptr so that the destructor
// of `source` does not unmap it as well, and the text and line starts are emptied because they
// describe bytes that `source` no longer holds. Places must therefore be looked up before this
// call.
std::unique_ptr<SourceBytes> TakeBytes(SourceText& source) {
  auto taken = std::make_unique<SourceBytes>();
  taken->mapped = std::exchange(source.bytes.mapped, nullptr);
  taken->mappedSize = std::exchange(source.bytes.mappedSize, 0);
  taken->owned = std::move(source.bytes.owned);
  source.text = {};
  source.lineStarts.clear();
  return taken;
}

SourcePlace PlaceAt(const SourceText& source, std::size_t offset) {
  // The line starts are found on the first call and kept, even though `source` is const, so a deck
  // without messages never pays for them. That first call must not run alongside another for the
  // same source.
  if (source.lineStarts.empty())
    source.lineStarts = text::LineStarts(source.text);
  text::TextPosition at = text::PositionAt(source.text, source.lineStarts,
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

// At least four hex digits, then the character itself if it shows: U+00E9 'é', but only U+0007 for
// the bell.
std::string CharacterName(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  // Control characters and combining marks would not show between quotes.
  bool invisible = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
                   (c >= 0x300 && c < 0x370) || (c >= 0x20D0 && c < 0x2100) ||
                   (c >= 0xFE20 && c < 0xFE30);
  if (invisible) return code;
  std::string name = std::string(code) + " '";
  text::AppendUtf8(name, c);
  return name + "'";
}

}  // namespace topic_tool
