// Cards as the bytes of a topic file: code page 437 when every character has
// an exact form there (the file then works with any copy of the program),
// otherwise UTF-8 behind the mark; or either one forced, code page 437 with
// transliteration. Each text then gets its field form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/code_page_text.h"
#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/source_text.h"
#include "topic_tool/writing/field_writer.h"

namespace topic_tool {

enum class Encoding { Auto, CodePage437, Utf8 };

// Where a text stands in the topic file's bytes.
struct TextSpan {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// Where the bytes go as they are made, when the whole file is not to be
// held: each stretch of about kPieceBytes is handed to `append` as it
// fills, after those before it, and the rest at the end; `restart` empties
// what was handed on, for the encoding to start again. False from either
// stops the handing on, not the encoding, whose messages all come.
struct ByteSink {
  std::function<bool(std::string_view)> append;
  std::function<bool()> restart;
};
inline constexpr std::size_t kPieceBytes = std::size_t{128} << 10;

struct EncodedDeck {
  bool utf8 = false;
  // The topic file (the mark if UTF-8, count, fields); with a sink, only
  // the bytes not handed on yet, none at the end.
  std::string bytes;
  std::size_t handedOn = 0;  // bytes given to the sink
  bool sinkFailed = false;   // the sink said no
  // Each card's texts as the field reader will give them back.
  std::vector<TextSpan> terms;
  std::vector<TextSpan> definitions;
  int transliterated = 0;  // characters given a near form
  // Why an automatic choice fell on UTF-8: the first character without a
  // code page 437 form and its place.
  std::string utf8Reason;
};

// REQUIRES: the deck was encoded without a sink.
std::string_view TextOf(const EncodedDeck& encoded, TextSpan span);

// False when a text is too long for the field reader or empty once left
// out (an error each), or when `sink` said no.
bool EncodeDeck(const Deck& deck, const SourceText& source, Encoding encoding,
                EncodedDeck& encoded, Diagnostics& diagnostics,
                const ByteSink* sink = nullptr);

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
