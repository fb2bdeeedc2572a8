// The read-back of a topic file: each text the reader gives is a view of
// the bytes at its place, or compared with them, so none read is kept.
#include "topic_tool/writing/read_back.h"

#include <cstdint>
#include <memory>

#include "text/text_encoding.h"
#include "topics/data_file.h"

namespace topic_tool {
namespace {

// The count field read from the start of `file` is that of the cards, in a
// file of the deck's encoding.
bool CountReadsBack(topics::DataFile& file, const EncodedDeck& encoded) {
  std::int16_t count = 0;
  return !topics::ReadInteger(file, topics::kCountOfTerms, count) &&
         file.encoding == (encoded.utf8 ? text::TextEncoding::Utf8
                                        : text::TextEncoding::CodePage437) &&
         count >= 0 && static_cast<std::size_t>(count) == encoded.terms.size();
}

// The reader gives the text at its place: a view of those very bytes, as
// nearly every text is, needs no comparing.
bool TextReadsBack(topics::DataFile& file, topics::Field field,
                   std::string_view bytes, TextSpan span) {
  if (span.at > bytes.size() || span.size > bytes.size() - span.at)
    return false;
  std::string_view expected = bytes.substr(span.at, span.size);
  std::string_view text;
  if (topics::ReadTextView(file, field, text)) return false;
  if (text.data() == expected.data() && text.size() == expected.size())
    return true;
  return text == expected;
}

// The same for a text already read: the same bytes, or like them.
bool PlacedReadsBack(std::string_view bytes, const PlacedText& text,
                     TextSpan span) {
  if (span.at > bytes.size() || span.size > bytes.size() - span.at)
    return false;
  std::string_view expected = bytes.substr(span.at, span.size);
  if (text.data == expected.data() && text.size == expected.size()) return true;
  return text.Text() == expected;
}

}  // namespace

bool ReadsBackAs(std::string_view bytes, const std::string& shownName,
                 const EncodedDeck& encoded) {
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, bytes, shownName);
  bool same = CountReadsBack(*file, encoded);
  using topics::FieldRole;
  int count = static_cast<int>(encoded.terms.size());
  for (int i = 1; same && i <= count; ++i) {
    auto card = static_cast<std::size_t>(i - 1);
    same = TextReadsBack(*file, {FieldRole::Term, i}, bytes,
                         encoded.terms[card]) &&
           TextReadsBack(*file, {FieldRole::Definition, i}, bytes,
                         encoded.definitions[card]);
  }
  topics::CloseDataFile(*file);
  return same;
}

bool ReadsBackAs(const DataFileText& read, const EncodedDeck& encoded) {
  std::size_t count = encoded.terms.size();
  if (read.failure || read.utf8 != encoded.utf8 || read.count < 0 ||
      static_cast<std::size_t>(read.count) != count ||
      read.firsts.size() != count || read.seconds.size() != count)
    return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!PlacedReadsBack(read.bytes, read.firsts[i], encoded.terms[i]) ||
        !PlacedReadsBack(read.bytes, read.seconds[i], encoded.definitions[i]))
      return false;
  }
  return true;
}

}  // namespace topic_tool
