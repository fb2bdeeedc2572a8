// Choosing a topic's encoding and converting its texts. Most texts go into
// the topic file as they stand (UTF-8, or printable ASCII for code page
// 437); only the others are converted character by character.
#include "topic_tool/writing/card_encoding.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include "text/byte_scan.h"
#include "text/unicode_text.h"
#include "topic_tool/files/control_bytes.h"
#include "topic_tool/files/together.h"
#include "topic_tool/files/topic_files.h"
#include "topics/data_file.h"

namespace topic_tool {
namespace {

// Characters the field syntax cannot hold at all: NUL vanishes and 1Ah ends
// the file. They are left out.
bool Unwritable(char32_t c) { return c == 0 || c == 0x1A; }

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
          std::memchr(text.data(), 0x1A, text.size()) == nullptr);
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

// A digest of a part of the file, taken as it is made and again as it is
// read back: four lanes of eight bytes a multiplication, so that the lanes'
// work overlaps. It only has to catch a writer that went wrong.
std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t lanes[4] = {bytes.size() * 0x9E3779B97F4A7C15u,
                            0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                            0x27D4EB2F165667C5u};
  const char* at = bytes.data();
  const char* end = at + bytes.size();
  for (; end - at >= 32; at += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      std::uint64_t word;
      std::memcpy(&word, at + 8 * lane, 8);
      std::uint64_t h = (lanes[lane] ^ word) * 0xFF51AFD7ED558CCDu;
      lanes[lane] = h ^ (h >> 32);
    }
  }
  std::uint64_t h = lanes[0];
  for (int lane = 1; lane < 4; ++lane)
    h = (h ^ lanes[lane]) * 0xFF51AFD7ED558CCDu;
  for (; at < end; ++at)
    h = (h ^ static_cast<unsigned char>(*at)) * 0xC4CEB9FE1A85EC53u;
  return h ^ (h >> 29);
}

// The offset in the source of the character at byte `index` of a field's
// text: the same character counted as often in the field's own bytes, or
// the field's start where the text no longer shows it (an HTML entity).
std::size_t OffsetOf(const SourceText& source, const SourceField* field,
                     std::string_view text, std::size_t index) {
  if (field == nullptr) return source.text.size();
  std::size_t length = 0;
  text::CharacterAt(text, index, length);
  std::string_view c = text.substr(index, length);
  std::size_t before = 0;
  for (std::size_t i = 0; i < index; ++i)
    before += text.substr(i).starts_with(c);
  std::string_view own =
      source.text.substr(field->start, field->end - field->start);
  for (std::size_t at = 0; at < own.size(); ++at) {
    if (own.substr(at).starts_with(c) && before-- == 0)
      return field->start + at;
  }
  return field->start;
}

std::size_t FieldStart(const SourceText& source, const SourceField* field) {
  return field == nullptr ? source.text.size() : field->start;
}

// A report made while a part of the deck is encoded, made in the
// diagnostics once the parts before it have made theirs.
struct WaitingReport {
  std::size_t offset = 0;
  Level level = Level::Warning;
  std::string text;
};

// A run of cards encoded on its own, beside the others, into one of the
// buffers that go round: a buffer is taken again once its bytes are
// written, so that a large deck never has more than a few parts of it in
// memory. Each card's spans go straight into the deck's tables, counted
// from the part's start until the part's place in the file is known.
struct Part {
  std::size_t firstCard = 0;
  std::size_t endCard = 0;
  Converter converter;
  std::string_view start;        // the mark and the count, in the first
  std::string* bytes = nullptr;  // the buffer
  std::vector<WaitingReport> reports;
  // A digest of the bytes, for a sink: the read-back compares the file's
  // bytes with the buffer's once the buffer holds another part.
  bool digested = false;
  std::uint64_t digest = 0;
  bool fits = true;
  std::atomic<bool> done = false;
  // Where the converter stopped.
  const SourceField* stoppedField = nullptr;
  std::string_view stoppedText;
};

bool EncodeField(Part& part, const SourceText& source, const SourceField* field,
                 std::string_view text, TextSpan& span) {
  Converter& converter = part.converter;
  auto report = [&](std::size_t offset, Level level, std::string message) {
    part.reports.push_back(
        {.offset = offset, .level = level, .text = std::move(message)});
  };
  std::string_view bytes = text;
  if (!converter.utf8 || !StandsInUtf8(text)) {
    auto complain = [&](std::size_t index, std::string message) {
      report(OffsetOf(source, field, text, index), Level::Warning,
             std::move(message));
    };
    bytes = Convert(converter, text, complain, converter.converted);
    if (converter.stopped) return true;
  }
  std::size_t start = FieldStart(source, field);
  if (bytes.empty() && !text.empty()) {
    // An empty text would be an empty right answer in the drill.
    report(start, Level::Error,
           "this text is empty once the characters a topic cannot hold "
           "are left out; write it again, or leave the row out");
  }
  if (text::HasControlByte(bytes)) {
    ForEachControlByte(bytes, [&](std::size_t, unsigned char byte) {
      std::size_t at = text.find(static_cast<char>(byte));
      report(at == std::string_view::npos ? start
                                          : OffsetOf(source, field, text, at),
             Level::Warning, ControlByteWarning("this text", byte));
    });
  }
  WrittenField written = AppendTextField(*part.bytes, bytes);
  if (written.quotesReplaced) {
    report(start, Level::Warning,
           "its quotation marks become apostrophes: a text that must be "
           "quoted cannot hold one");
  }
  bool fits = written.size <= MaxTextBytes(written) &&
              !(bytes.empty() && !text.empty());
  if (!fits) {
    report(start, Level::Error,
           "this text is " + std::to_string(written.size) +
               " bytes; a topic's texts hold at most " +
               std::to_string(MaxTextBytes(written)) +
               (written.quoted ? " (when quoted)" : ""));
  }
  span = {.at = written.at, .size = written.size};
  return fits;
}

std::size_t CardSize(const Card& card) {
  return card.term.size() + card.definition.size() + 8;
}

// Why an automatic choice falls on UTF-8: the character at `at` of `text`.
std::string Utf8Reason(const SourceText& source, const SourceField* field,
                       std::string_view text, std::size_t at) {
  std::size_t length = 0;
  char32_t c = text::CharacterAt(text, at, length);
  SourcePlace place = PlaceAt(source, OffsetOf(source, field, text, at));
  return CharacterName(c) + " on line " + std::to_string(place.line) +
         ", column " + std::to_string(place.column) +
         " has no code page 437 form";
}

// Encodes the part's cards into its buffer, or stops where its converter
// stops.
void EncodePart(const Deck& deck, const SourceText& source,
                EncodedDeck& encoded, Part& part) {
  std::string& bytes = *part.bytes;
  bytes.assign(part.start);
  std::size_t size = bytes.size();
  for (std::size_t c = part.firstCard; c < part.endCard; ++c)
    size += CardSize(deck.cards[c]);
  bytes.reserve(size);
  for (std::size_t c = part.firstCard; c < part.endCard; ++c) {
    const Card& card = deck.cards[c];
    for (bool definition : {false, true}) {
      std::string_view text = definition ? card.definition : card.term;
      const SourceField* field =
          definition ? card.definitionField : card.termField;
      part.fits &=
          EncodeField(part, source, field, text,
                      definition ? encoded.definitions[c] : encoded.terms[c]);
      if (part.converter.stopped) {
        part.stoppedField = field;
        part.stoppedText = text;
        return;
      }
    }
  }
  if (part.digested) part.digest = Digest(bytes);
}

// How many threads encode or read back a large deck: a few, to leave the
// machine to others.
std::size_t Helpers() {
  static const std::size_t helpers =
      std::min(std::max(1u, std::thread::hardware_concurrency()), 4u);
  return helpers;
}

// A large deck in parts of about a quarter of a piece each, the first ones
// smaller, so that the writing starts soon and goes on while the rest are
// encoded; a small one in one part.
std::vector<std::size_t> PartStarts(const Deck& deck, std::size_t& size) {
  constexpr std::size_t kPartBytes = kPieceBytes / 4;
  size = 16;
  for (const Card& card : deck.cards) size += CardSize(card);
  std::vector<std::size_t> starts{0};
  if (size < 2 * kPartBytes) return starts;
  std::size_t made = 16;
  std::size_t share = kPartBytes / 4;
  std::size_t next = share;
  for (std::size_t c = 0; c < deck.cards.size(); ++c) {
    if (made >= next && c > starts.back()) {
      starts.push_back(c);
      share = std::min(kPartBytes, 2 * share);
      next = made + share;
    }
    made += CardSize(deck.cards[c]);
  }
  return starts;
}

// Whether the texts read back are those at their places in `bytes`, which
// begin at offset `base` of the file.
bool SameText(std::string_view bytes, std::uint64_t base, TextSpan span,
              const std::string& text) {
  return text.size() == span.size && span.at >= base &&
         span.at - base <= bytes.size() &&
         span.size <= bytes.size() - (span.at - base) &&
         std::memcmp(bytes.data() + (span.at - base), text.data(),
                     text.size()) == 0;
}

// Whether the count field read from the start of `file` is that of
// `cards`, in a file of the deck's encoding.
bool CountReadsBack(topics::DataFile& file, const EncodedDeck& encoded,
                    std::size_t cards) {
  std::int16_t count = 0;
  return !topics::ReadInteger(file, topics::kCountOfTerms, count) &&
         file.encoding == (encoded.utf8 ? text::TextEncoding::Utf8
                                        : text::TextEncoding::CodePage437) &&
         count >= 0 && static_cast<std::size_t>(count) == cards;
}

// Parts written one after another, from the first byte of a card, to be
// read back from the sink once they are all there.
struct WrittenStretch {
  std::uint64_t at = 0;
  std::uint64_t end = 0;
  std::size_t firstCard = 0;
  std::size_t endCard = 0;
  std::vector<PieceMark> parts{};  // with the digests of their bytes
  bool last = false;               // the file ends with it
  bool same = false;
};

// Reads a stretch back from the sink. A reader of the whole file stands at
// the first byte of a card with nothing carried over from the fields
// before, so one that starts there reads the stretch as that one would, as
// long as it takes no byte past the stretch: it must end at the stretch's
// end without having met the end of its bytes. Only the last stretch may
// read to the end of the file, which must come right after it. `bytes` is
// the reader's room for them.
void ReadStretchBack(const PieceSink& sink, const EncodedDeck& encoded,
                     std::size_t cards, WrittenStretch& stretch,
                     std::string& bytes) {
  std::size_t size = static_cast<std::size_t>(stretch.end - stretch.at);
  if (!sink.read(stretch.at, size + (stretch.last ? 1 : 0), bytes) ||
      bytes.size() != size)
    return;
  std::string_view read = bytes;
  for (std::size_t p = 0; p < stretch.parts.size(); ++p) {
    std::uint64_t at = stretch.parts[p].at;
    std::uint64_t end =
        p + 1 < stretch.parts.size() ? stretch.parts[p + 1].at : stretch.end;
    if (Digest(read.substr(at - stretch.at, end - at)) !=
        stretch.parts[p].digest)
      return;
  }
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, read);
  bool same = stretch.at != 0 || CountReadsBack(*file, encoded, cards);
  std::string text;
  using topics::FieldRole;
  // The tables are never moved: room for every card was made first.
  const TextSpan* terms = encoded.terms.data();
  const TextSpan* definitions = encoded.definitions.data();
  for (std::size_t card = stretch.firstCard; same && card < stretch.endCard;
       ++card) {
    int record = static_cast<int>(card + 1);
    same = !topics::ReadText(*file, {FieldRole::Term, record}, text) &&
           SameText(read, stretch.at, terms[card], text) &&
           !topics::ReadText(*file, {FieldRole::Definition, record}, text) &&
           SameText(read, stretch.at, definitions[card], text);
  }
  stretch.same =
      same &&
      (stretch.last || (!file->atEnd && topics::ReaderOffset(*file) ==
                                            static_cast<std::int64_t>(size)));
  topics::CloseDataFile(*file);
}

// The parts written, each read back beside the rest of the work once the
// next is written, by a few readers that take them in turn; a part that
// begins on the bytes of the mark, which a reader skips at the start of
// its bytes, is read with the one before.
struct ReadBack {
  const PieceSink& sink;
  const EncodedDeck& encoded;
  std::size_t cards;  // in the deck
  std::unique_ptr<WrittenStretch> waiting{};
  std::vector<std::unique_ptr<WrittenStretch>> started{};
  std::mutex lock{};
  std::condition_variable more{};
  std::deque<WrittenStretch*> queue{};
  bool closed = false;  // no more will come
  std::vector<std::unique_ptr<Aside>> readers{};

  ~ReadBack() { Close(); }

  // What no reader has taken, this thread reads beside them.
  void Close() {
    {
      std::lock_guard<std::mutex> held(lock);
      closed = true;
    }
    more.notify_all();
    Read();
    readers.clear();
  }

  void Read() {
    std::string bytes;
    for (;;) {
      WrittenStretch* stretch = nullptr;
      {
        std::unique_lock<std::mutex> held(lock);
        more.wait(held, [&] { return closed || !queue.empty(); });
        if (queue.empty()) return;
        stretch = queue.front();
        queue.pop_front();
      }
      ReadStretchBack(sink, encoded, cards, *stretch, bytes);
    }
  }

  void Start() {
    WrittenStretch* stretch = started.emplace_back(std::move(waiting)).get();
    {
      std::lock_guard<std::mutex> held(lock);
      queue.push_back(stretch);
    }
    // Two keep up with the writing; more only get in the writer's way.
    if (readers.size() < std::min<std::size_t>(2, Helpers())) {
      auto reader = std::make_unique<Aside>([this] { Read(); });
      if (reader->Started()) readers.push_back(std::move(reader));
    }
    more.notify_one();
  }

  void Written(std::string_view bytes, const PieceMark& part,
               std::size_t endCard) {
    if (waiting && !bytes.starts_with(kUtf8Mark)) Start();
    if (!waiting) {
      waiting = std::make_unique<WrittenStretch>();
      waiting->at = part.at;
      waiting->firstCard = part.firstCard;
    }
    waiting->parts.push_back(part);
    waiting->end = part.at + bytes.size();
    waiting->endCard = endCard;
  }

  // After the last part: whether every stretch read back as written.
  bool All() {
    if (!waiting) return false;
    waiting->last = true;
    Start();
    Close();
    bool same = true;
    for (const auto& stretch : started) same = same && stretch->same;
    return same;
  }
};

// The buffers that go round the parts. A part takes one as it is taken, in
// order, so that the part the writer waits for always has one.
struct Buffers {
  std::mutex lock;
  std::condition_variable freed;
  std::deque<std::string> held;
  std::vector<std::string*> free;
  std::size_t next = 0;  // the part taken next
  bool quit = false;     // the writer stopped before the last part
};

// Encodes every card, or stops where the converter stops, with the reason.
bool EncodeCards(const Deck& deck, const SourceText& source,
                 const Converter& settings, EncodedDeck& encoded,
                 Diagnostics& diagnostics, const PieceSink* sink,
                 bool& stopped) {
  encoded.bytes.clear();
  encoded.size = 0;
  encoded.pieces.clear();
  encoded.sunk = sink != nullptr;
  encoded.readBack = false;
  encoded.transliterated = 0;
  if (sink != nullptr && !sink->restart()) {
    encoded.sinkFailed = true;
    return false;
  }
  std::size_t size = 0;
  std::vector<std::size_t> starts = PartStarts(deck, size);
  if (sink == nullptr) encoded.bytes.reserve(size);
  encoded.terms.resize(deck.cards.size());
  encoded.definitions.resize(deck.cards.size());
  std::string start = settings.utf8 ? std::string(kUtf8Mark) : std::string();
  start += std::to_string(deck.cards.size()) + "\r\n";
  std::vector<Part> parts(starts.size());
  for (std::size_t k = 0; k < parts.size(); ++k) {
    parts[k].firstCard = starts[k];
    parts[k].endCard =
        k + 1 < starts.size() ? starts[k + 1] : deck.cards.size();
    parts[k].converter.utf8 = settings.utf8;
    parts[k].converter.exactOnly = settings.exactOnly;
    parts[k].digested = sink != nullptr;
  }
  parts[0].start = start;

  // Helpers encode the parts while this thread reports and writes each in
  // turn; a deck of one part, or a machine of one core, is encoded here.
  std::size_t helpers = parts.size() == 1 ? 0 : Helpers();
  if (helpers == 1) helpers = 0;
  Buffers buffers;
  for (std::size_t k = 0; k < std::max<std::size_t>(1, helpers + 2); ++k)
    buffers.free.push_back(&buffers.held.emplace_back());
  auto encodeParts = [&] {
    for (;;) {
      Part* part = nullptr;
      {
        std::unique_lock<std::mutex> held(buffers.lock);
        buffers.freed.wait(held, [&] {
          return buffers.quit || buffers.next == parts.size() ||
                 !buffers.free.empty();
        });
        if (buffers.quit || buffers.next == parts.size()) return;
        part = &parts[buffers.next++];
        part->bytes = buffers.free.back();
        buffers.free.pop_back();
      }
      EncodePart(deck, source, encoded, *part);
      part->done = true;
      part->done.notify_one();
    }
  };
  std::vector<std::unique_ptr<Aside>> encoders;
  for (std::size_t k = 0; k < helpers; ++k) {
    auto encoder = std::make_unique<Aside>(encodeParts);
    if (!encoder->Started()) break;
    encoders.push_back(std::move(encoder));
  }
  if (encoders.empty()) helpers = 0;
  // Whatever happens below, no helper outlives the parts.
  struct Joiner {
    Buffers& buffers;
    std::vector<std::unique_ptr<Aside>>& helpers;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> held(buffers.lock);
        buffers.quit = true;
      }
      buffers.freed.notify_all();
      helpers.clear();
    }
  } joiner{buffers, encoders};

  std::optional<ReadBack> readBack;
  if (sink != nullptr && sink->read != nullptr)
    readBack.emplace(*sink, encoded, deck.cards.size());
  bool fits = true;
  for (Part& part : parts) {
    if (helpers == 0) {
      part.bytes = buffers.free.back();
      EncodePart(deck, source, encoded, part);
    } else {
      part.done.wait(false);
    }
    std::uint64_t base = encoded.size;
    for (WaitingReport& waiting : part.reports) {
      ReportAt(diagnostics, source, waiting.offset, waiting.level,
               std::move(waiting.text));
    }
    fits &= part.fits;
    if (part.converter.stopped) {
      stopped = true;
      encoded.utf8Reason =
          Utf8Reason(source, part.stoppedField, part.stoppedText,
                     part.converter.stoppedAt);
      return fits;
    }
    for (std::size_t c = part.firstCard; c < part.endCard; ++c) {
      encoded.terms[c].at += base;
      encoded.definitions[c].at += base;
    }
    std::string_view bytes = *part.bytes;
    if (!bytes.empty()) {
      PieceMark mark{
          .at = base, .firstCard = part.firstCard, .digest = part.digest};
      encoded.pieces.push_back(mark);
      if (sink == nullptr) {
        encoded.bytes += bytes;
      } else if (!sink->write(bytes)) {
        encoded.sinkFailed = true;
        return false;
      }
      if (readBack) readBack->Written(bytes, mark, part.endCard);
    }
    encoded.size += bytes.size();
    encoded.transliterated += part.converter.transliterated;
    if (helpers != 0) {
      {
        std::lock_guard<std::mutex> held(buffers.lock);
        buffers.free.push_back(part.bytes);
      }
      buffers.freed.notify_one();
    }
  }
  // The disk may start on all of it while the last stretch is read back.
  if (fits && sink != nullptr && sink->finish) sink->finish();
  encoded.readBack = readBack && readBack->All();
  return fits;
}

}  // namespace

std::string_view TextOf(const EncodedDeck& encoded, TextSpan span) {
  return std::string_view(encoded.bytes).substr(span.at, span.size);
}

// The read-back's stretches side by side: each reads its cards from the
// first byte of its first card, where a reader of the whole file stands
// with nothing carried over from the fields before, so that the stretches
// read as one reader would, provided each ends where the next begins.
namespace {

struct Stretch {
  std::size_t firstPiece = 0;
  std::size_t endPiece = 0;
  std::size_t firstCard = 0;
  std::size_t endCard = 0;
  std::uint64_t at = 0;
  std::uint64_t end = 0;     // where the next stretch begins
  std::uint64_t readTo = 0;  // where its reader stood after its last card
  bool same = false;
};

// The file's bytes of the stretch are those encoded.
bool SameBytes(std::string_view bytes, const EncodedDeck& encoded,
               const Stretch& stretch) {
  if (!encoded.sunk) {
    return std::memcmp(bytes.data() + stretch.at,
                       encoded.bytes.data() + stretch.at,
                       stretch.end - stretch.at) == 0;
  }
  for (std::size_t p = stretch.firstPiece; p < stretch.endPiece; ++p) {
    std::uint64_t end =
        p + 1 < encoded.pieces.size() ? encoded.pieces[p + 1].at : encoded.size;
    std::uint64_t at = encoded.pieces[p].at;
    if (Digest(bytes.substr(at, end - at)) != encoded.pieces[p].digest)
      return false;
  }
  return true;
}

void ReadStretch(std::string_view bytes, const std::string& shownName,
                 const EncodedDeck& encoded, Stretch& stretch) {
  if (!SameBytes(bytes, encoded, stretch)) return;
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, bytes.substr(stretch.at), shownName);
  bool same =
      stretch.at != 0 || CountReadsBack(*file, encoded, encoded.terms.size());
  std::string text;
  using topics::FieldRole;
  for (std::size_t card = stretch.firstCard; same && card < stretch.endCard;
       ++card) {
    int record = static_cast<int>(card + 1);
    same = !topics::ReadText(*file, {FieldRole::Term, record}, text) &&
           SameText(bytes, 0, encoded.terms[card], text) &&
           !topics::ReadText(*file, {FieldRole::Definition, record}, text) &&
           SameText(bytes, 0, encoded.definitions[card], text);
  }
  stretch.readTo =
      stretch.at + static_cast<std::uint64_t>(topics::ReaderOffset(*file));
  stretch.same = same;
  topics::CloseDataFile(*file);
}

// The parts shared out in stretches of about equal size. None begins on
// the bytes of the mark, which the reader would skip there.
std::vector<Stretch> StretchesOf(std::string_view bytes,
                                 const EncodedDeck& encoded) {
  std::size_t pieces = encoded.pieces.size();
  std::size_t count = std::min(pieces, Helpers());
  std::vector<Stretch> stretches;
  std::size_t from = 0;
  for (std::size_t k = 1; k <= count; ++k) {
    std::size_t to = k == count ? pieces : pieces * k / count;
    while (to < pieces &&
           bytes.substr(encoded.pieces[to].at).starts_with(kUtf8Mark))
      ++to;
    if (to <= from) continue;
    Stretch stretch{.firstPiece = from,
                    .endPiece = to,
                    .firstCard = encoded.pieces[from].firstCard,
                    .endCard = to < pieces ? encoded.pieces[to].firstCard
                                           : encoded.terms.size(),
                    .at = encoded.pieces[from].at,
                    .end = to < pieces ? encoded.pieces[to].at : encoded.size};
    stretches.push_back(stretch);
    from = to;
  }
  return stretches;
}

// The file's bytes, mapped: read back side by side, they are never copied.
struct MappedFile {
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  explicit MappedFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
      size = static_cast<std::size_t>(info.st_size);
      void* made =
          mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (made != MAP_FAILED) data = static_cast<const char*>(made);
    }
    close(fd);
  }
  ~MappedFile() {
    if (data != nullptr) munmap(const_cast<char*>(data), size);
  }
  std::string_view Bytes() const {
    return data == nullptr ? std::string_view() : std::string_view(data, size);
  }
  const char* data = nullptr;
  std::size_t size = 0;
};

}  // namespace

// Each text is compared with the file's bytes at its place, and the file's
// bytes with those encoded, so the texts written need not be kept and none
// read is.
bool ReadsBackAs(const std::string& path, const std::string& shownName,
                 const EncodedDeck& encoded) {
  MappedFile mapped(path);
  std::string_view bytes = mapped.Bytes();
  if (bytes.size() != encoded.size || encoded.pieces.empty()) return false;
  std::vector<Stretch> stretches = StretchesOf(bytes, encoded);
  std::vector<std::thread> readers;
  for (std::size_t k = 1; k < stretches.size(); ++k) {
    readers.emplace_back(ReadStretch, bytes, std::cref(shownName),
                         std::cref(encoded), std::ref(stretches[k]));
  }
  ReadStretch(bytes, shownName, encoded, stretches[0]);
  for (std::thread& reader : readers) reader.join();
  for (std::size_t k = 0; k < stretches.size(); ++k) {
    if (!stretches[k].same ||
        (k + 1 < stretches.size() && stretches[k].readTo != stretches[k].end))
      return false;
  }
  return true;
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
                const PieceSink* sink) {
  if (encoding == Encoding::Auto) {
    // Most decks fit code page 437: encode them so at once, and again in
    // UTF-8 when a character does not fit, reporting only the second time.
    DiagnosticsMark mark = MarkOf(diagnostics);
    Converter codePage{.exactOnly = true};
    bool stopped = false;
    bool fits = EncodeCards(deck, source, codePage, encoded, diagnostics, sink,
                            stopped);
    if (!stopped || encoded.sinkFailed) return fits;
    TakeBackTo(diagnostics, mark);
  }
  encoded.utf8 = encoding != Encoding::CodePage437;
  Converter converter{.utf8 = encoded.utf8};
  bool stopped = false;
  return EncodeCards(deck, source, converter, encoded, diagnostics, sink,
                     stopped);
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
