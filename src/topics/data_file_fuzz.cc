// A libFuzzer target for the field reader, the file name checks and the
// taking apart of texts into characters. Input: one byte whose bits pick
// integer (1) or text (0) reads in turn, a name up to the first LF, then the
// bytes of a data file. Any broken rule aborts; among them, the lines and
// columns of a failure against a plain count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "console/program_end.h"
#include "text/code_page.h"
#include "text/text_encoding.h"
#include "topics/data_file.h"
#include "topics/file_names.h"

namespace {

void Require(bool rule) {
  if (!rule) std::abort();
}

void CheckName(std::string_view name) {
  int error = topics::CheckFileName(name);
  Require(error == 0 || error == console::kBadFileName ||
          error == console::kBadFileNameOrNumber);
  Require((error == console::kBadFileNameOrNumber) == name.empty());
  if (error != 0) return;
  std::string upper = text::UpperCased(name);
  Require(upper.size() == name.size());
  for (const std::string& part : topics::NameParts(upper)) {
    Require(!part.empty());
    if (part == "." || part == "..") continue;
    std::string shortName = topics::ShortName(part);
    Require(shortName.size() <= part.size() && shortName.size() <= 12);
    Require(topics::ShortName(shortName) == shortName);
    // Read as UTF-8, the cut keeps whole characters of the name.
    std::string utf8 = topics::ShortName(part, text::TextEncoding::Utf8);
    Require(utf8.size() <= part.size());
    Require(topics::ShortName(utf8, text::TextEncoding::Utf8) == utf8);
    Require(part.starts_with(utf8.substr(0, utf8.find('.'))));
  }
}

// A text taken apart as the screen takes it: whole characters that cover
// every byte, columns that add up, and a start that fits never longer than
// the text nor cut inside a character.
void CheckCharacters(std::string_view text, text::TextEncoding encoding) {
  int columns = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    text::TextCharacter c = text::DecodeCharacter(text, at, encoding);
    Require(c.size >= 1 && c.size <= 4 && at + c.size <= text.size());
    Require(c.columns >= 0 && c.columns <= 2);
    Require(c.unicode || (c.code < 256 && c.size == 1 && c.columns == 1));
    columns += c.columns;
    at += c.size;
  }
  Require(text::TextColumns(text, encoding) == columns);
  for (int room : {0, 1, 79, 80}) {
    std::size_t fits = text::BytesWithin(text, room, encoding);
    Require(fits <= text.size());
    Require(text::TextColumns(text.substr(0, fits), encoding) <= room);
  }
}

// Where `offset` stands, counted byte by byte: an LF ends a line, and so
// does a CR that no LF follows. In UTF-8 a column is a character and the
// byte-order mark none.
topics::TextPosition CountedPosition(std::string_view bytes, std::size_t offset,
                                     bool utf8) {
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    bool crAlone =
        bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
    if (bytes[i] == '\n' || crAlone) {
      ++line;
      lineStart = i + 1;
    }
  }
  int column = static_cast<int>(offset - lineStart) + 1;
  if (utf8) {
    column = 1 - (lineStart == 0 ? 1 : 0);
    for (std::size_t i = lineStart; i < offset; ++i) {
      column += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
    }
  }
  return {.line = line, .column = column};
}

// The failure's offsets lie in the file, and the cursor's lines agree with
// a plain count (the second look-up goes on from the first).
void CheckPositions(topics::DataFile& file, std::string_view bytes) {
  for (std::int64_t offset :
       {topics::FieldStart(file), topics::ReaderOffset(file)}) {
    Require(offset >= 0 && static_cast<std::size_t>(offset) <= bytes.size());
    std::optional<topics::TextPosition> at = topics::PositionAt(file, offset);
    topics::TextPosition want =
        CountedPosition(bytes, static_cast<std::size_t>(offset),
                        file.encoding == text::TextEncoding::Utf8);
    Require(at && at->line == want.line && at->column == want.column);
  }
}

// Reads until a read fails, as every file must end that way.
void ReadFields(std::string_view bytes, unsigned pattern) {
  topics::DataFile file;
  topics::ReadFromBytes(file, bytes, "fuzz");
  std::size_t reads = 0;
  try {
    for (;; ++reads) {
      // Every read that does not fail takes at least one byte.
      Require(reads <= bytes.size());
      if ((pattern >> (reads % 8)) & 1) {
        topics::ReadIntegerField(file);
      } else {
        std::string text = topics::ReadTextField(file);
        Require(text.size() <= topics::kMaxFieldBytes);
        CheckCharacters(text, file.encoding);
      }
    }
  } catch (const console::ProgramEnd& end) {
    int e = end.errorNumber;
    Require(e == console::kInputPastEndOfFile || e == console::kOverflow ||
            e == console::kTypeMismatch || e == console::kIllegalFunctionCall);
    Require(!end.detail.place.empty() && !end.detail.what.empty());
    CheckPositions(file, bytes);
  }
  topics::CloseDataFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t lf = rest.find('\n');
  CheckName(rest.substr(0, lf));
  ReadFields(lf == std::string_view::npos ? "" : rest.substr(lf + 1), data[0]);
  return 0;
}
