// The terms of the chosen topic and their definitions, and the working order
// of a random pass.
#pragma once

#include <cstdint>
#include <string>

#include "text/text_encoding.h"
#include "topics/data_file.h"
#include "topics/table.h"

namespace topics {

// Definition i belongs to term i. Filled once a pass, then only read. The
// texts are in the encoding of the topic file.
struct TermTable {
  Table<std::string> terms;
  Table<std::string> definitions;
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
};

using TermOrder = Table<std::int16_t>;

// The program-wide term table; the review reads it directly.
extern TermTable termTable;

// Reads term and definition of terms 1 to termCount from `file` into
// termTable, and the file's encoding. REQUIRES: termTable's tables made with
// termCount entries.
void LoadTerms(DataFile& file, std::int16_t termCount);

}  // namespace topics
