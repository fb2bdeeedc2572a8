// Cards as the bytes of a topic file: code page 437 when every character has
// an exact form there (the file then works with any copy of the program),
// otherwise UTF-8 behind the mark; or either one forced, code page 437 with
// transliteration. Each text then gets its field form.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page_text.h"
#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/left_unset.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/writing/field_writer.h"

namespace topic_tool {

enum class Encoding { Auto, CodePage437, Utf8 };

// Where a text stands in the topic file's bytes: what the reader gives back
// is compared with the file's own bytes there. Plain, for an UnsetTable.
struct TextSpan {
  std::size_t at;
  std::size_t size;
};

// A stretch of the topic file that begins where a card begins (the first
// begins at the file's start), with a digest of its bytes when they went
// to a sink, so that the file can be compared with them once their buffer
// holds others. The stretches were encoded side by side, and the read-back
// reads them so.
struct PieceMark {
  std::uint64_t at = 0;
  std::size_t firstCard = 0;
  std::uint64_t digest = 0;
};

// Where the topic file's bytes go, a piece at a time in file order, so that
// the disk works on the first parts while the rest are encoded. `restart`
// drops what was written: an automatic choice of code page 437 that meets
// a character without a form starts again in UTF-8.
// With `read`, each piece is read back from the sink as soon as it was
// written, beside the encoding of the rest: `read(at, size, bytes)` puts
// the sink's bytes from offset `at` on, at most `size`, in `bytes` (false
// where it cannot). `finish` follows the last write of a deck without
// errors.
struct PieceSink {
  std::function<bool(std::string_view piece)> write;
  std::function<bool()> restart;
  std::function<bool(std::uint64_t at, std::size_t size, std::string& bytes)>
      read{};
  std::function<void()> finish{};
};

// A large deck is encoded side by side in parts of a quarter of this, give
// or take a card, each one write to the sink and read back on its own.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

struct EncodedDeck {
  bool utf8 = false;
  // The topic file (the mark if UTF-8, count, fields); without a sink all
  // of it, with one none.
  std::string bytes;
  std::uint64_t size = 0;  // of the whole file
  bool sinkFailed = false;
  // Each card's texts as the field reader will give them back.
  UnsetTable<TextSpan> terms;
  UnsetTable<TextSpan> definitions;
  std::vector<PieceMark> pieces;  // in file order, covering it all
  bool sunk = false;              // the bytes went to a sink
  // The sink's bytes, read back piece by piece with the program's own
  // reader, gave back exactly these cards.
  bool readBack = false;
  int transliterated = 0;  // characters given a near form
  // Why an automatic choice fell on UTF-8: the first character without a
  // code page 437 form and its place.
  std::string utf8Reason;
};

// REQUIRES: the deck was encoded without a sink.
std::string_view TextOf(const EncodedDeck& encoded, TextSpan span);

// Whether the topic file at `path` reads back, with the program's own
// reader, as exactly the cards of `encoded`.
bool ReadsBackAs(const std::string& path, const std::string& shownName,
                 const EncodedDeck& encoded);

// False when a text is too long for the field reader or empty once left
// out (an error each), or when the sink failed (sinkFailed).
bool EncodeDeck(const Deck& deck, const SourceText& source, Encoding encoding,
                EncodedDeck& encoded, Diagnostics& diagnostics,
                const PieceSink* sink = nullptr);

// The bytes of one UTF-8 text outside a deck (a topic name): code page 437
// with transliteration unless `utf8`. Characters without a form and dropped
// characters are reported as being in `file`.
std::string EncodeLoneText(std::string_view text, bool utf8,
                           const std::string& file, const char* what,
                           Diagnostics& diagnostics);

// True when every character of the UTF-8 `text` has an exact code page 437
// form.
bool FitsCodePage(std::string_view text);

const char* EncodingName(bool utf8);

}  // namespace topic_tool
