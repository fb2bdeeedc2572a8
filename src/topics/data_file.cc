// The field reader. Not built yet: every open finds no file.
#include "topics/data_file.h"

namespace topics {

void OpenDataFile(DataFile&, std::string_view, console::Place where) {
  console::FatalError(console::kFileNotFound, where);
}

std::int16_t ReadIntegerField(DataFile&, console::Place where) {
  console::FatalError(console::kInputPastEndOfFile, where);
}

std::string ReadTextField(DataFile&, console::Place where) {
  console::FatalError(console::kInputPastEndOfFile, where);
}

void CloseDataFile(DataFile& file) { file.fd = -1; }

}  // namespace topics
