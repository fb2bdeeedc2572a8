// The terms of the chosen topic and their definitions, and the working order
// of a random pass.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>
#include <utility>

#include "console/program_end.h"
#include "text/text_encoding.h"
#include "topics/data_file.h"
#include "topics/file_bytes.h"
#include "topics/read_failure.h"
#include "topics/table.h"
#include "topics/text_store.h"

namespace topics {

// Definition i belongs to term i. Filled once a pass, then only read. The
// texts are in the encoding of the topic file, and views of the topic's
// bytes, which the table keeps, or of copies in `copies` where a text does
// not stand whole in them.
struct TermTable {
  Table<std::string_view> terms;
  Table<std::string_view> definitions;
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
  FileBytes fileBytes;
  TextStore copies;
};

using TermOrder = Table<std::int16_t>;

// The program-wide term table; the review reads it directly. Made once and
// never freed: the next pass empties it, and at the program's end the
// system takes the memory back at once, which freeing text by text would
// not.
extern TermTable& termTable;

// Reads term and definition of terms 1 to termCount from `file` into
// termTable, and the file's encoding; the table keeps the file's bytes.
// REQUIRES: termTable's tables made with termCount entries.
void LoadTerms(DataFile& file, std::int16_t termCount);

// The text of the next field of `file`, kept as long as termTable.
std::string_view ReadKeptText(
    DataFile& file, Field field,
    std::source_location where = std::source_location::current());

// A copy of `text` in termTable's store, for texts made elsewhere.
std::string_view KeepText(std::string_view text);

}  // namespace topics
