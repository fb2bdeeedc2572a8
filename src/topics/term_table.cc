// The program-wide term table and the reading of a topic's records into it.
#include "topics/term_table.h"

namespace topics {

TermTable termTable;

void LoadTerms(DataFile& file, std::int16_t termCount) {
  for (int i = 1; i <= termCount; ++i) {
    termTable.terms[i] = ReadTextField(file, {FieldRole::Term, i});
    termTable.definitions[i] = ReadTextField(file, {FieldRole::Definition, i});
  }
  termTable.encoding = file.encoding;
}

}  // namespace topics
