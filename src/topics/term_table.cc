// The program-wide term table and the reading of a topic's records into it.
#include "topics/term_table.h"

namespace topics {

TermTable& termTable = *new TermTable;

void LoadTerms(DataFile& file, std::int16_t termCount) {
  for (int i = 1; i <= termCount; ++i) {
    termTable.terms[i] = ReadKeptText(file, {FieldRole::Term, i});
    termTable.definitions[i] = ReadKeptText(file, {FieldRole::Definition, i});
  }
  termTable.encoding = file.encoding;
  // The texts are views of these bytes; the file is closed next.
  if (file.source.bytes.data)
    termTable.fileBytes = std::move(file.source.bytes);
}

std::string_view ReadKeptText(DataFile& file, Field field,
                              std::source_location where) {
  std::string_view text = ReadTextFieldView(file, field, where);
  // Bytes the caller holds may go before the table does.
  if (file.source.bytes.data && InFileBytes(file, text)) return text;
  std::string_view kept;
  if (!StoreText(termTable.copies, text, kept)) {
    console::FatalError(console::kOutOfStringSpace, where,
                        ReadFailureWords(file, console::kOutOfStringSpace));
  }
  return kept;
}

std::string_view KeepText(std::string_view text) {
  std::string_view kept;
  if (!StoreText(termTable.copies, text, kept)) {
    console::FatalError(console::kOutOfStringSpace);
  }
  return kept;
}

}  // namespace topics
