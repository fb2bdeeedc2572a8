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

}  // namespace topic_tool
