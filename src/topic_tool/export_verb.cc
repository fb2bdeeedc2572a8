// Finding the topic, reading it with the program's reader, and writing its
// cards out through one buffer that goes out as it fills: each text looked
// at once for what its quoting needs, then converted a run at a time.
#include "topic_tool/export_verb.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "console/program_end.h"
#include "text/code_page_utf8.h"
#include "text/unicode_text.h"
#include "topic_tool/decks/kvtml_writer.h"
#include "topic_tool/files/topic_choice.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/files/topic_folder.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Large enough that each write() moves a good deal, small beside a topic.
constexpr std::size_t kFlushBytes = std::size_t{256} << 10;

// The cards as they are written: `bytes[0, used)` waits to go to `out`;
// without `out` everything stays, for ExportText.
struct ExportOutput {
  std::string bytes{};
  std::size_t used = 0;
  std::FILE* out = nullptr;
  bool failed = false;
};

void Flush(ExportOutput& output) {
  if (output.used == 0 || output.out == nullptr) return;
  if (!output.failed && std::fwrite(output.bytes.data(), 1, output.used,
                                    output.out) != output.used) {
    output.failed = true;
  }
  output.used = 0;
}

// Room for `size` more bytes after those written.
char* Room(ExportOutput& output, std::size_t size) {
  if (output.used + size > output.bytes.size()) {
    if (output.used >= kFlushBytes) Flush(output);
    if (output.used + size > output.bytes.size()) {
      output.bytes.resize(std::max(
          {2 * output.bytes.size(), output.used + size, kFlushBytes + size}));
    }
  }
  return output.bytes.data() + output.used;
}

// What a text holds that its quoting turns on, found in one pass.
struct Marks {
  bool tab = false;
  bool lineBreak = false;     // CR or LF
  bool csvSeparator = false;  // a comma or a semicolon
  bool quote = false;
};

#ifdef __SSE2__
inline __m128i Equal(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}
#endif

Marks MarksOf(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  Marks marks;
#ifdef __SSE2__
  __m128i tabs = _mm_setzero_si128(), breaks = tabs, separators = tabs,
          quotes = tabs;
  for (; end - at >= 16; at += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    tabs = _mm_or_si128(tabs, Equal(b, '\t'));
    breaks = _mm_or_si128(breaks, _mm_or_si128(Equal(b, '\r'), Equal(b, '\n')));
    separators =
        _mm_or_si128(separators, _mm_or_si128(Equal(b, ','), Equal(b, ';')));
    quotes = _mm_or_si128(quotes, Equal(b, '"'));
  }
  marks.tab = _mm_movemask_epi8(tabs) != 0;
  marks.lineBreak = _mm_movemask_epi8(breaks) != 0;
  marks.csvSeparator = _mm_movemask_epi8(separators) != 0;
  marks.quote = _mm_movemask_epi8(quotes) != 0;
#endif
  for (; at < end; ++at) {
    char c = *at;
    marks.tab |= c == '\t';
    marks.lineBreak |= c == '\r' || c == '\n';
    marks.csvSeparator |= c == ',' || c == ';';
    marks.quote |= c == '"';
  }
  return marks;
}

// Tab-separated: a text with a TAB or a line break, or one that starts with
// a quotation mark, is quoted as spreadsheets quote it. CSV: RFC 4180, and
// a semicolon or a blank at either end quoted too, so that no import can
// take the file for semicolon-separated or lose a blank. The bytes these
// rules look at are ASCII, which a code page 437 text holds as the same
// bytes in UTF-8, so they are looked for before the text is converted.
bool NeedsQuotes(Format format, std::string_view text, const Marks& marks) {
  if (text.empty()) return false;
  if (format == Format::Tsv)
    return marks.tab || marks.lineBreak || text.front() == '"';
  return marks.lineBreak || marks.csvSeparator || marks.quote ||
         text.front() == ' ' || text.back() == ' ';
}

// Writes `text` (UTF-8 already, or code page 437 bytes) at `to`; returns
// the end of what it wrote.
char* WriteConverted(std::string_view text, bool codePage, char* to) {
  bool control = false;
  if (codePage) return to + text::WriteUtf8OfCodePage(text, to, control);
  std::memcpy(to, text.data(), text.size());
  return to + text.size();
}

// A code page text of a tab-separated export written at `to` as it is, in
// one pass, as almost every one is: false, with nothing written that
// counts, for a text that needs quotes, which the pass sees by its TAB or
// line break (control bytes, which the conversion looks up anyway) or its
// first byte.
bool WritePlainTsv(std::string_view text, char*& to) {
  if (!text.empty() && text.front() == '"') return false;
  bool control = false;
  std::size_t made = text::WriteUtf8OfCodePage(text, to, control);
  if (control && NeedsQuotes(Format::Tsv, text, MarksOf(text))) return false;
  to += made;
  return true;
}

// One field and the byte after it.
void WriteField(ExportOutput& output, Format format, std::string_view text,
                bool codePage, char after) {
  // Converted, a byte is at most 3 (a quotation mark 2, doubled).
  char* start =
      Room(output, text::kMostUtf8BytesOfCodePageByte * text.size() + 3);
  char* at = start;
  if (format == Format::Tsv && codePage && WritePlainTsv(text, at)) {
    *at++ = after;
    output.used += static_cast<std::size_t>(at - start);
    return;
  }
  Marks marks = MarksOf(text);
  if (!NeedsQuotes(format, text, marks)) {
    at = WriteConverted(text, codePage, at);
  } else {
    *at++ = '"';
    while (marks.quote) {
      const char* quote =
          static_cast<const char*>(std::memchr(text.data(), '"', text.size()));
      if (quote == nullptr) break;
      std::size_t upTo = static_cast<std::size_t>(quote - text.data()) + 1;
      at = WriteConverted(text.substr(0, upTo), codePage, at);
      *at++ = '"';
      text.remove_prefix(upTo);
    }
    at = WriteConverted(text, codePage, at);
    *at++ = '"';
  }
  *at++ = after;
  output.used += static_cast<std::size_t>(at - start);
}

void WriteLineEnd(ExportOutput& output, Format format) {
  // The record's last field wrote the LF; CSV puts a CR before it.
  if (format != Format::Csv) return;
  output.bytes[output.used - 1] = '\r';
  *Room(output, 1) = '\n';
  ++output.used;
}

void WriteMarker(ExportOutput& output, Format format) {
  std::string line =
      std::string(kExportMarker) + (format == Format::Csv ? "\r\n" : "\n");
  std::memcpy(Room(output, line.size()), line.data(), line.size());
  output.used += line.size();
}

void WriteCard(ExportOutput& output, Format format, std::string_view term,
               std::string_view definition, bool codePage) {
  WriteField(output, format, term, codePage,
             format == Format::Csv ? ',' : '\t');
  WriteField(output, format, definition, codePage, '\n');
  WriteLineEnd(output, format);
}

// How many bytes of a UTF-8 topic's texts are not UTF-8, and so are
// written as U+FFFD.
int ReplacedBytes(const DataFileText& topic) {
  int replaced = 0;
  for (const std::vector<PlacedText>* texts : {&topic.firsts, &topic.seconds}) {
    for (const PlacedText& placed : *texts) {
      if (text::IsUtf8(placed.Text())) continue;
      int here = 0;
      text::LossyUtf8(placed.Text(), here);
      replaced += here;
    }
  }
  return replaced;
}

// A UTF-8 topic's text as UTF-8: as it is, or with U+FFFD for the bytes
// that are not, in `fixed`.
std::string_view Utf8Text(std::string_view text, std::string& fixed) {
  if (text::IsUtf8(text)) return text;
  int replaced = 0;
  fixed = text::LossyUtf8(text, replaced);
  return fixed;
}

void WriteTopic(ExportOutput& output, const ExportOptions& options,
                const DataFileText& topic) {
  if (options.exact) WriteMarker(output, options.format);
  std::string term, definition;
  for (std::size_t i = 0; i < topic.seconds.size(); ++i) {
    std::string_view t = topic.firsts[i].Text();
    std::string_view d = topic.seconds[i].Text();
    if (topic.utf8) {
      t = Utf8Text(t, term);
      d = Utf8Text(d, definition);
    }
    WriteCard(output, options.format, t, d, !topic.utf8);
  }
  Flush(output);
}

}  // namespace

std::string ExportText(Format format, const std::vector<std::string>& terms,
                       const std::vector<std::string>& definitions,
                       bool exact) {
  ExportOutput output;
  if (exact) WriteMarker(output, format);
  for (std::size_t i = 0; i < terms.size(); ++i)
    WriteCard(output, format, terms[i], definitions[i], false);
  output.bytes.resize(output.used);
  return std::move(output.bytes);
}

namespace {

// A failure of the reader is all that is told, as the program tells only it.
Exit FailedAt(const topics::FileFailure& failure, std::FILE* err) {
  Diagnostics told;
  ReportFailure(failure, told);
  return FailWith(told, err);
}

}  // namespace

Exit Export(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  Diagnostics diagnostics;
  TopicChoice choice;
  topics::FileFailure failure;
  if (!FindTopicFile(options.topic, choice, diagnostics, failure)) {
    if (failure) return FailedAt(failure, err);
    return FailWith(diagnostics, err);
  }
  const std::string& fileName = choice.fileName;
  DataFileText topic = choice.path.empty()
                           ? ReadNamedDataFile(".\\" + fileName, {}, {})
                           : ReadDataFileAt(choice.path, fileName, {});
  if (topic.failure) return FailedAt(topic.failure, err);
  // The warning comes before the cards, as when they were written at once.
  int replaced = topic.utf8 ? ReplacedBytes(topic) : 0;
  if (replaced > 0) {
    Report(diagnostics,
           {.file = fileName,
            .level = Level::Warning,
            .text = "not UTF-8: " + CountText(replaced, "byte", "bytes") +
                    " written as U+FFFD, as the program shows them"});
  }
  PrintMessages(diagnostics, err);
  if (options.format == Format::Kvtml)
    return ExportKvtml(topic, fileName, out, err);
  ExportOutput output{.out = out};
  WriteTopic(output, options, topic);
  if (output.failed || std::fflush(out) != 0) {
    ReportNow(
        diagnostics,
        {.level = Level::Error, .text = "the cards could not be written out"},
        err);
    return Exit::Failed;
  }
  return Exit::Done;
}

}  // namespace topic_tool
