// The file system side of the data files: finding a file by its program name,
// opening it, reading blocks, and the system's error numbers turned into the
// program's. Failures come back as the program's error numbers; the caller
// decides what is fatal.
#pragma once

#include <string>
#include <string_view>

#include "console/text_encoding.h"

namespace topics {

// Turns a program name into the path of an existing regular file. The name
// is checked, upper-cased and taken part by part from the current directory
// ("\" and "/" separate parts, "." and ".." as usual); each part is matched
// without regard to the case of a to z, an exact spelling winning over the
// first other match in byte order, and a part too long for eight-plus-three
// is also tried cut to that form (in characters of `encoding`). Returns 0
// and sets `path`, or the error number.
int ResolveDataFileName(
    std::string_view name, std::string& path,
    console::TextEncoding encoding = console::TextEncoding::CodePage437);

// Opens `name` (as resolved above) for reading. Returns the descriptor, or
// -1 with `errorNumber` set.
int OpenDataFileByName(
    std::string_view name, int& errorNumber,
    console::TextEncoding encoding = console::TextEncoding::CodePage437);

// Reads up to `size` bytes. Returns the count (0 at the end of the file), or
// -1 with `errorNumber` set.
int ReadFileBlock(int fd, unsigned char* buffer, int size, int& errorNumber);

void CloseFileDescriptor(int fd);

// The program's error number for a system error met while opening or
// finding a file, and while reading one.
int OpenErrorNumber(int systemError);
int ReadErrorNumber(int systemError);

}  // namespace topics
