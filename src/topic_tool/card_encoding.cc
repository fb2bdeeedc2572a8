// Choosing a topic's encoding and converting its texts.
#include "topic_tool/card_encoding.h"

#include <functional>

#include "topic_tool/unicode_text.h"

namespace topic_tool {
namespace {

// Characters the field syntax cannot hold at all: NUL vanishes and 1Ah ends
// the file. They are left out.
bool Unwritable(char32_t c) { return c == 0 || c == 0x1A; }

using Complaint = std::function<void(std::size_t index, std::string text)>;

// One converter serves a whole deck, so that `transliterated` adds up over its terms and
// definitions.
struct Converter {
  bool utf8 = false;
  Transliterator transliterator{"IBM437"};
  int transliterated = 0;
};

// Control bytes and 7Fh are not plain; a transliteration holding one is not written.
bool PlainByte(unsigned char b) { return (b >= 0x20 && b < 0x7F) || b >= 0x80; }

void AppendCodePage(Converter& converter, char32_t c, std::size_t index,
                    std::string& out, const Complaint& complain) {
  if (c >= 0x20 && c < 0x7F) {  // most characters of most decks
    out += static_cast<char>(c);
    return;
  }
  // An exact byte is tried before the transliterator, so a character the code page has is neither
  // replaced nor counted.
  if (auto byte = ExactByte(c)) {
    out += static_cast<char>(*byte);
    return;
  }
  std::string form = converter.transliterator.Convert(c);
  bool plain = !form.empty();
  for (char b : form) plain = plain && PlainByte(static_cast<unsigned char>(b));
  if (form.empty()) {
    // An empty form means the character is dropped, so the complaint says "left out"; the next
    // branch writes a question mark in its place.
    complain(index, CharacterName(c) + " has no code page 437 form; left out");
  } else if (!plain || (form == "?" && c != U'?')) {
    complain(index,
             CharacterName(c) + " has no code page 437 form; written as ?");
    out += '?';
  } else {
    // Only usable replacement forms are counted. They raise no complaint, so this number is the
    // one trace they leave.
    ++converter.transliterated;
    out += form;
  }
}

std::string Convert(Converter& converter, std::u32string_view text,
                    const Complaint& complain) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Tested before the encoding is looked at, since UTF-8 would carry both characters through.
    if (Unwritable(c)) {
      complain(i, CharacterName(c) + " cannot stand in a data file; left out");
    } else if (converter.utf8 || (c >= 0x20 && c < 0x7F)) {
      AppendUtf8(out, c);
    } else {
      AppendCodePage(converter, c, i, out, complain);
    }
  }
  return out;
}

// The offset in the source of character `index` of a field's text: the same
// character counted as often in the field's own characters, or the field's
// start where the text no longer shows it (an HTML entity).
std::size_t OffsetOf(const SourceText& source, const SourceField* field,
                     std::u32string_view text, std::size_t index) {
  if (field == nullptr) return source.text.size();
  char32_t c = text[index];
  std::size_t before = 0;
  // Counts the same character ahead of `index`, and the search below passes over that many. For
  // the last a of "abca" `before` is 1, so the second a of the field is the match.
  for (std::size_t i = 0; i < index; ++i) before += text[i] == c;
  for (std::size_t at = field->start; at < field->end; ++at) {
    // The decrement runs only on a matching character, because && skips it otherwise.
    if (source.text[at] == c && before-- == 0) return at;
  }
  return field->start;
}

// A card without a field in the source is reported at the end of the text.
std::size_t FieldStart(const SourceText& source, const SourceField* field) {
  return field == nullptr ? source.text.size() : field->start;
}

bool AddForm(const SourceText& source, const SourceField* field,
             std::string bytes, std::vector<FieldForm>& forms,
             Diagnostics& diagnostics) {
  FieldForm form = FormOf(std::move(bytes));
  std::size_t start = FieldStart(source, field);
  if (form.quotesReplaced) {
    ReportAt(diagnostics, source, start, Level::Warning,
             "its quotation marks become apostrophes: a text that must be "
             "quoted cannot hold one");
  }
  // Measured after FormOf, because the limit depends on the form: MaxTextBytes is asked about this
  // very form, and the message says when quoting was involved.
  bool fits = form.text.size() <= MaxTextBytes(form);
  if (!fits) {
    ReportAt(diagnostics, source, start, Level::Error,
             "this text is " + std::to_string(form.text.size()) +
                 " bytes; a topic's texts hold at most " +
                 std::to_string(MaxTextBytes(form)) +
                 (form.quoted ? " (when quoted)" : ""));
  }
  // A form that is too long is added all the same, so that the list keeps one entry per card and
  // the indexes stay in step.
  forms.push_back(std::move(form));
  return fits;
}

bool EncodeField(Converter& converter, const SourceText& source,
                 const SourceField* field, std::u32string_view text,
                 std::vector<FieldForm>& forms, Diagnostics& diagnostics) {
  // Turns an index in the converted text into a place in the source. It holds references to this
  // call's arguments, so it must not outlive the call.
  Complaint complain = [&](std::size_t index, std::string message) {
    ReportAt(diagnostics, source, OffsetOf(source, field, text, index),
             Level::Warning, std::move(message));
  };
  return AddForm(source, field, Convert(converter, text, complain), forms,
                 diagnostics);
}

// The first character without an exact form, for the reason of the choice.
std::string Utf8Reason(const Deck& deck, const SourceText& source) {
  for (const Card& card : deck.cards) {
    // The term comes before the definition, so the reason names the first such character in card
    // order.
    for (int part = 0; part < 2; ++part) {
      const std::u32string& text = part == 0 ? card.term : card.definition;
      const SourceField* field =
          part == 0 ? card.termField : card.definitionField;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Unwritable characters do not call for UTF-8, since they are left out in either encoding.
        if ((text[i] >= 0x20 && text[i] < 0x7F) || Unwritable(text[i]) ||
            ExactByte(text[i]))
          continue;
        SourcePlace place = PlaceAt(source, OffsetOf(source, field, text, i));
        return CharacterName(text[i]) + " on line " +
               std::to_string(place.line) + ", column " +
               std::to_string(place.column) + " has no code page 437 form";
      }
    }
  }
  // Empty means that the code page is enough; EncodeDeck makes its choice on just that.
  return "";
}

}  // namespace

// True for an empty text. Unwritable characters pass, as they never reach the output.
bool FitsCodePage(std::u32string_view text) {
  for (char32_t c : text) {
    if (!Unwritable(c) && !ExactByte(c)) return false;
  }
  return true;
}

bool EncodeDeck(const Deck& deck, const SourceText& source, Encoding encoding,
                EncodedDeck& encoded, Diagnostics& diagnostics) {
  encoded.utf8 = encoding == Encoding::Utf8;
  // Only the automatic choice fills in a reason. If it settles on the code page, each character
  // kept has an exact byte, so nothing is transliterated; that takes a code page asked for
  // outright.
  if (encoding == Encoding::Auto) {
    encoded.utf8Reason = Utf8Reason(deck, source);
    encoded.utf8 = !encoded.utf8Reason.empty();
  }
  Converter converter{.utf8 = encoded.utf8};
  encoded.terms.reserve(deck.cards.size());
  encoded.definitions.reserve(deck.cards.size());
  bool fits = true;
  for (const Card& card : deck.cards) {
    // `&=` calls EncodeField whatever `fits` already is. A short-circuiting && would stop at the
    // first text that is too long, leaving later errors unreported and the two lists short.
    fits &= EncodeField(converter, source, card.termField, card.term,
                        encoded.terms, diagnostics);
    fits &= EncodeField(converter, source, card.definitionField,
                        card.definition, encoded.definitions, diagnostics);
  }
  encoded.transliterated = converter.transliterated;
  return fits;
}

std::string EncodeLoneText(std::u32string_view text, bool utf8,
                           const std::string& file, const char* what,
                           Diagnostics& diagnostics) {
  Converter converter{.utf8 = utf8};
  // This text has no place in a source, so the index is dropped and the message names the file and
  // `what` instead. No length limit is applied here either.
  Complaint complain = [&](std::size_t, std::string message) {
    Report(diagnostics, {.file = file,
                         .level = Level::Warning,
                         .text = std::string(what) + ": " + message});
  };
  return Convert(converter, text, complain);
}

const char* EncodingName(bool utf8) { return utf8 ? "UTF-8" : "code page 437"; }

}  // namespace topic_tool
