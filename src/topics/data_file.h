// The field reader that both data files are read through: one field per
// read, commas and line ends as separators, quoted texts, 16-bit integers.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "console/program_end.h"
#include "console/text_encoding.h"

namespace topics {

inline constexpr int kBlockSize = 512;
// How much is asked of the system at a time: a system call per 512-byte
// block would cost more than the reading of its bytes.
inline constexpr int kReadAheadSize = 64 * 1024;
// The longest field, counted on the bytes a field collects.
inline constexpr std::size_t kMaxFieldBytes = 32766;

struct DataFile {
  int fd = -1;                                // -1 when closed
  unsigned char buffer[kBlockSize + 1] = {};  // and a NUL after the valid bytes
  int filled = 0;                             // valid bytes in buffer
  int position = 0;                           // next byte to hand out
  bool atEnd = false;     // the end was met; stays set until the file is closed
  std::string collected;  // the bytes of the field being read
  // UTF-8 when the file starts with the byte-order mark, which no field
  // holds; known once the first byte has been taken.
  console::TextEncoding encoding = console::TextEncoding::CodePage437;
  bool markLookedFor = false;
  // Bytes the system gave that no block holds yet.
  unsigned char readAhead[kReadAheadSize];
  int readAheadFilled = 0;
  int readAheadPosition = 0;
  // The program's statement that the read in progress serves: a failure
  // names it.
  std::source_location caller;
};

// Opens `name` (".\" and a file name; "\" and "/" separate directories) for
// reading from its first byte. `nameEncoding` is that of the file the name
// was read from. Every failure is fatal.
void OpenDataFile(
    DataFile& file, std::string_view name,
    console::TextEncoding nameEncoding = console::TextEncoding::CodePage437,
    std::source_location where = std::source_location::current());
std::int16_t ReadIntegerField(
    DataFile& file,
    std::source_location where = std::source_location::current());
std::string ReadTextField(DataFile& file, std::source_location where =
                                              std::source_location::current());
// Closing a closed file does nothing.
void CloseDataFile(DataFile& file);

}  // namespace topics
