// Choosing a topic's encoding and converting its texts. Most texts go into
// the topic file as they stand (UTF-8, or printable ASCII for code page
// 437); only the others are converted character by character.
#include "topic_tool/writing/card_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <utf8proc.h>

#include "text/byte_scan.h"
#include "text/unicode_text.h"
#include "topic_tool/files/control_bytes.h"
#include "topic_tool/files/large_pages.h"
#include "topics/data_file.h"
#include "topics/data_format.h"

namespace topic_tool {
namespace {

// Characters the field syntax cannot hold at all: NUL vanishes and 1Ah ends
// the file. They are left out.
bool Unwritable(char32_t c) {
  return c == 0 || c == char32_t{topics::kEndMark};
}

struct Converter {
  bool utf8 = false;
  // An automatic choice tries code page 437 first: the first character
  // without an exact form stops it, at `stoppedAt` of the text.
  bool exactOnly = false;
  bool stopped = false;
  std::size_t stoppedAt = 0;
  // Made when first needed: opening it loads the locale, which most
  // imports never need.
  std::optional<text::Transliterator> transliterator{};
  int transliterated = 0;
  std::string converted{};   // the text being converted, reused
  std::string composed{};    // the text in NFC, when it had to be made
  std::vector<char> room{};  // for text::ExactBytes, grown as needed
};

bool PlainByte(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b >= 0x80; }

// `complain(index, text)` reports a character at byte `index` of the text.
template <typename Complaint>
void AppendCodePage(Converter& converter, char32_t c, std::size_t index,
                    std::string& out, const Complaint& complain) {
  if (auto byte = text::ExactByte(c)) {
    out += static_cast<char>(*byte);
    return;
  }
  if (!converter.transliterator) converter.transliterator.emplace("IBM437");
  std::string form = converter.transliterator->Convert(c);
  bool plain = !form.empty();
  for (char b : form) plain = plain && PlainByte(static_cast<unsigned char>(b));
  if (form.empty()) {
    complain(index, CharacterName(c) + " has no code page 437 form; left out");
  } else if (!plain || (form == "?" && c != U'?')) {
    complain(index,
             CharacterName(c) + " has no code page 437 form; written as ?");
    out += '?';
  } else {
    ++converter.transliterated;
    out += form;
  }
}

// Whether `text` goes into a UTF-8 topic as it stands.
bool StandsInUtf8(std::string_view text) {
  return text.empty() ||
         (std::memchr(text.data(), 0, text.size()) == nullptr &&
          std::memchr(text.data(), topics::kEndMark, text.size()) == nullptr);
}

char* RoomFor(Converter& converter, std::string_view text) {
  if (converter.room.size() < text.size()) converter.room.resize(text.size());
  return converter.room.data();
}

// `text` composed (NFC), so that a letter and its accent typed apart find
// the one character code page 437 has for them; `text` itself when that
// changes nothing.
std::string_view Composed(Converter& converter, std::string_view text) {
  utf8proc_uint8_t* made = nullptr;
  utf8proc_ssize_t size = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), &made,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  if (size < 0 || made == nullptr) return text;
  converter.composed.assign(reinterpret_cast<char*>(made),
                            static_cast<std::size_t>(size));
  std::free(made);
  return converter.composed;
}

// `text` in the topic's encoding, in `out` or in the converter's room.
template <typename Complaint>
std::string_view Convert(Converter& converter, std::string_view text,
                         const Complaint& complain, std::string& out) {
  std::size_t i = 0;
  if (!converter.utf8) {
    char* room = RoomFor(converter, text);
    std::size_t made = 0;
    if (text::ExactBytes(text, room, made) == text.size())
      return std::string_view(room, made);
    // NUL and 1Ah never need composing; the rest of the text might.
    if (text::IsUtf8(text)) text = Composed(converter, text);

    // Every character with an exact byte, as nearly every one has.
    made = 0;
    room = RoomFor(converter, text);
    i = text::ExactBytes(text, room, made);
    if (i == text.size()) return std::string_view(room, made);
    out.assign(room, made);
  } else {
    out.clear();
  }
  std::size_t length = 0;
  for (; i < text.size(); i += length) {
    if (!converter.utf8) {
      i += text::AppendExactBytes(text.substr(i), out);
      if (i == text.size()) break;
    }
    char32_t c = text::CharacterAt(text, i, length);
    if (converter.exactOnly && !Unwritable(c)) {
      converter.stopped = true;
      converter.stoppedAt = i;
      return out;
    }
    if (Unwritable(c)) {
      complain(i, CharacterName(c) + " cannot stand in a data file; left out");
    } else if (converter.utf8) {
      out.append(text, i, length);
    } else {
      AppendCodePage(converter, c, i, out, complain);
    }
  }
  return out;
}

// The offset in the source of the character at byte `index` of a field's
// text: the same character counted as often in the field's own bytes, or
// the field's start where the text no longer shows it (an HTML entity).
std::size_t OffsetOf(const SourceText& source, const FieldPlace& field,
                     std::string_view text, std::size_t index) {
  if (!field.Known()) return source.text.size();
  std::size_t length = 0;
  text::CharacterAt(text, index, length);
  std::string_view c = text.substr(index, length);
  std::size_t before = 0;
  for (std::size_t i = 0; i < index; ++i)
    before += text.substr(i).starts_with(c);
  std::string_view own =
      source.text.substr(field.start, field.end - field.start);
  for (std::size_t at = 0; at < own.size(); ++at) {
    if (own.substr(at).starts_with(c) && before-- == 0) return field.start + at;
  }
  return field.start;
}

std::size_t FieldStart(const SourceText& source, const FieldPlace& field) {
  return field.Known() ? field.start : source.text.size();
}

void ReportQuotesReplaced(Diagnostics& diagnostics, const SourceText& source,
                          const FieldPlace& field) {
  ReportAt(diagnostics, source, FieldStart(source, field), Level::Warning,
           "its quotation marks become apostrophes: a text that must be "
           "quoted cannot hold one");
}

void ReportTooLong(Diagnostics& diagnostics, const SourceText& source,
                   const FieldPlace& field, const WrittenField& written) {
  ReportAt(diagnostics, source, FieldStart(source, field), Level::Error,
           "this text is " + std::to_string(written.size) +
               " bytes; a topic's texts hold at most " +
               std::to_string(MaxTextBytes(written)) +
               (written.quoted ? " (when quoted)" : ""));
}

// The span in the whole file; the sizes of a topic's texts and of its file
// fit 32 bits many times over.
TextSpan SpanOf(const EncodedDeck& encoded, const WrittenField& written) {
  return {.at = static_cast<std::uint32_t>(encoded.handedOn + written.at),
          .size = static_cast<std::uint32_t>(written.size)};
}

// The bytes made so far to the sink, once there are enough of them, or
// (`last`) all that are left.
void HandOn(EncodedDeck& encoded, const ByteSink* sink, bool last) {
  if (sink == nullptr || (!last && encoded.bytes.size() < kPieceBytes)) return;
  if (!encoded.sinkFailed) encoded.sinkFailed = !sink->append(encoded.bytes);
  encoded.handedOn += encoded.bytes.size();
  encoded.bytes.clear();
}

bool EncodeField(Converter& converter, const SourceText& source,
                 const FieldPlace& field, std::string_view text,
                 EncodedDeck& encoded, std::vector<TextSpan>& spans,
                 Diagnostics& diagnostics) {
  // Printable ASCII, as most texts are, stands for itself in either
  // encoding and needs no message.
  if (text::IsPrintableAsciiText(text)) {
    WrittenField written = AppendTextField(encoded.bytes, text);
    spans.push_back(SpanOf(encoded, written));
    if (written.quotesReplaced)
      ReportQuotesReplaced(diagnostics, source, field);
    if (written.size <= MaxTextBytes(written)) return true;
    ReportTooLong(diagnostics, source, field, written);
    return false;
  }
  std::string_view bytes = text;
  if (!converter.utf8 || !StandsInUtf8(text)) {
    auto complain = [&](std::size_t index, std::string message) {
      ReportAt(diagnostics, source, OffsetOf(source, field, text, index),
               Level::Warning, std::move(message));
    };
    bytes = Convert(converter, text, complain, converter.converted);
    if (converter.stopped) return true;
  }
  std::size_t start = FieldStart(source, field);
  if (bytes.empty() && !text.empty()) {
    // An empty text would be an empty right answer in the drill.
    ReportAt(diagnostics, source, start, Level::Error,
             "this text is empty once the characters a topic cannot hold "
             "are left out; write it again, or leave the row out");
  }
  if (text::HasControlByte(bytes)) {
    ForEachControlByte(bytes, [&](std::size_t, unsigned char byte) {
      std::size_t at = text.find(static_cast<char>(byte));
      ReportAt(diagnostics, source,
               at == std::string_view::npos ? start
                                            : OffsetOf(source, field, text, at),
               Level::Warning, ControlByteWarning("this text", byte));
    });
  }
  WrittenField written = AppendTextField(encoded.bytes, bytes);
  if (written.quotesReplaced) ReportQuotesReplaced(diagnostics, source, field);
  bool fits = written.size <= MaxTextBytes(written) &&
              !(bytes.empty() && !text.empty());
  if (!fits) ReportTooLong(diagnostics, source, field, written);
  spans.push_back(SpanOf(encoded, written));
  return fits;
}

std::size_t TopicSizeOf(const Deck& deck) {
  std::size_t size = 16;
  for (const Card& card : deck.cards)
    size += card.term.size() + card.definition.size() + 8;
  return size;
}

// Why an automatic choice falls on UTF-8: the character at `at` of `text`.
std::string Utf8Reason(const SourceText& source, const FieldPlace& field,
                       std::string_view text, std::size_t at) {
  std::size_t length = 0;
  char32_t c = text::CharacterAt(text, at, length);
  SourcePlace place = PlaceAt(source, OffsetOf(source, field, text, at));
  return CharacterName(c) + " on line " + std::to_string(place.line) +
         ", column " + std::to_string(place.column) +
         " has no code page 437 form";
}

// Encodes every card, or stops where the converter stops, with the reason.
bool EncodeCards(const Deck& deck, const SourceText& source,
                 Converter& converter, EncodedDeck& encoded,
                 Diagnostics& diagnostics, const ByteSink* sink) {
  encoded.bytes.clear();
  if (encoded.handedOn > 0 && !encoded.sinkFailed)
    encoded.sinkFailed = !sink->restart();
  encoded.handedOn = 0;
  if (sink != nullptr) {
    // Room for a piece and the longest field after it.
    encoded.bytes.reserve(2 * kPieceBytes);
  } else {
    encoded.bytes.reserve(TopicSizeOf(deck));
    PreferLargePages(encoded.bytes.data(), encoded.bytes.capacity());
  }
  if (converter.utf8) encoded.bytes += kUtf8Mark;
  encoded.bytes += std::to_string(deck.cards.size()) + "\r\n";
  encoded.terms.clear();
  encoded.definitions.clear();
  encoded.terms.reserve(deck.cards.size());
  encoded.definitions.reserve(deck.cards.size());
  bool fits = true;
  for (const Card& card : deck.cards) {
    for (bool definition : {false, true}) {
      std::string_view text = definition ? card.definition : card.term;
      const FieldPlace& field =
          definition ? card.definitionField : card.termField;
      fits &= EncodeField(converter, source, field, text, encoded,
                          definition ? encoded.definitions : encoded.terms,
                          diagnostics);
      if (converter.stopped) {
        encoded.utf8Reason =
            Utf8Reason(source, field, text, converter.stoppedAt);
        return fits;
      }
    }
    HandOn(encoded, sink, false);
  }
  HandOn(encoded, sink, true);
  encoded.transliterated = converter.transliterated;
  return fits && !encoded.sinkFailed;
}

}  // namespace

std::string_view TextOf(const EncodedDeck& encoded, TextSpan span) {
  return std::string_view(encoded.bytes).substr(span.at, span.size);
}

bool FitsCodePage(std::string_view text) {
  std::vector<char> room(text.size());
  std::size_t i = 0;
  for (;;) {
    std::size_t made = 0;
    i += text::ExactBytes(text.substr(i), room.data(), made);
    if (i == text.size()) return true;
    std::size_t length = 0;
    if (!Unwritable(text::CharacterAt(text, i, length))) return false;
    i += length;
  }
}

bool EncodeDeck(const Deck& deck, const SourceText& source, Encoding encoding,
                EncodedDeck& encoded, Diagnostics& diagnostics,
                const ByteSink* sink) {
  if (encoding == Encoding::Auto) {
    // Most decks fit code page 437: encode them so at once, and again in
    // UTF-8 when a character does not fit, reporting only the second time.
    DiagnosticsMark mark = MarkOf(diagnostics);
    Converter codePage{.exactOnly = true};
    bool fits = EncodeCards(deck, source, codePage, encoded, diagnostics, sink);
    if (!codePage.stopped) return fits;
    TakeBackTo(diagnostics, mark);
  }
  encoded.utf8 = encoding != Encoding::CodePage437;
  Converter converter{.utf8 = encoded.utf8};
  return EncodeCards(deck, source, converter, encoded, diagnostics, sink);
}

std::string EncodeLoneText(std::string_view text, bool utf8,
                           const std::string& file, const char* what,
                           Diagnostics& diagnostics) {
  Converter converter{.utf8 = utf8};
  auto complain = [&](std::size_t, std::string message) {
    Report(diagnostics, {.file = file,
                         .level = Level::Warning,
                         .text = std::string(what) + ": " + message});
  };
  std::string out;
  return std::string(Convert(converter, text, complain, out));
}

const char* EncodingName(bool utf8) { return utf8 ? "UTF-8" : "code page 437"; }

}  // namespace topic_tool
