// The words of a failure in a data file, for the line on standard error:
// where the reader stood, which field it was reading and what it expected,
// and the hints that the file's bytes make clear.
#pragma once

#include <string_view>

#include "console/program_end.h"
#include "topics/data_file.h"
#include "topics/file_access.h"

namespace topics {

// Whether `errorNumber` is about the field being read rather than the file.
bool IsFieldFailure(int errorNumber);

// A read of `file` failed with `errorNumber`.
console::Diagnostic ReadFailureWords(DataFile& file, int errorNumber);

// A table could not be made for the count field just read from `file`.
console::Diagnostic CountFailureWords(DataFile& file, int errorNumber);

// Opening `name` stopped where `found` says.
console::Diagnostic OpenFailureWords(std::string_view name,
                                     const NameSource& namedBy,
                                     const NameResolution& found);

}  // namespace topics
