// Cards as the bytes of a topic file: code page 437 when every character has
// an exact form there (the file then works with any copy of the program),
// otherwise UTF-8 behind the mark; or either one forced, code page 437 with
// transliteration. Each text then gets its field form.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/code_page_text.h"
#include "topic_tool/deck_reader.h"
#include "topic_tool/diagnostics.h"
#include "topic_tool/field_writer.h"
#include "topic_tool/source_text.h"

namespace topic_tool {

enum class Encoding { Auto, CodePage437, Utf8 };

struct EncodedDeck {
  bool utf8 = false;
  std::vector<FieldForm> terms;
  std::vector<FieldForm> definitions;
  int transliterated = 0;  // characters given a near form
  // Why an automatic choice fell on UTF-8: the first character without a
  // code page 437 form and its place.
  std::string utf8Reason;
};

// False when a text is too long for the field reader (an error each).
bool EncodeDeck(const Deck& deck, const SourceText& source, Encoding encoding,
                EncodedDeck& encoded, Diagnostics& diagnostics);

// The bytes of one text outside a deck (a topic name): code page 437 with
// transliteration unless `utf8`. Characters without a form and dropped
// characters are reported as being in `file`.
std::string EncodeLoneText(std::u32string_view text, bool utf8,
                           const std::string& file, const char* what,
                           Diagnostics& diagnostics);

// True when every character of `text` has an exact code page 437 form.
bool FitsCodePage(std::u32string_view text);

const char* EncodingName(bool utf8);

}  // namespace topic_tool
