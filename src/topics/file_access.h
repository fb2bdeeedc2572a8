// The file system side of the data files: finding a file by its program name,
// opening it, and the system's error numbers turned into the program's.
// Failures come back as the program's error numbers; the caller decides what is
// fatal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"

namespace topics {

// Where the search for a name stopped, for the words of a failure.
enum class NameStop {
  Found,       // `path` is the file
  BadName,     // the name itself is refused; nothing was looked up
  NoFile,      // the name ends in a folder ("", ".", "SUB\..")
  NoEntry,     // nothing in `folder` matches `part`
  NotAFolder,  // `path`, a part before the file's own, is not a folder
  IsAFolder,   // `path`, the file's own part, is a folder
  NotAFile,    // `path` is neither a folder nor an ordinary file
  Refused,     // the system refused `path` with `systemError`
};

struct NameResolution {
  int errorNumber = 0;  // the program's error; 0 when found
  NameStop stop = NameStop::Found;
  std::string path;       // the file, or the entry at which the search stopped
  std::string folder;     // NoEntry: the folder searched ("" is the root)
  std::string part;       // NoEntry: the part looked for, upper-cased
  bool lastPart = false;  // NoEntry: the part is the file's own, not a folder
  int systemError = 0;    // Refused
};

// Turns a program name into the path of an existing regular file. The name
// is checked, upper-cased and taken part by part from the current directory
// ("\" and "/" separate parts, "." and ".." as usual); each part is matched
// without regard to the case of a to z, an exact spelling winning over the
// first other match in byte order, and a part too long for eight-plus-three
// is also tried cut to that form (in characters of `encoding`). Returns 0
// with `found.path` set, or the error number, with `found` saying where the
// search stopped.
int ResolveDataFileName(
    std::string_view name, NameResolution& found,
    text::TextEncoding encoding = text::TextEncoding::CodePage437);

// Opens `name` (as resolved above) for reading. Returns the descriptor, or
// -1 with `found.errorNumber` set.
int OpenDataFileByName(
    std::string_view name, NameResolution& found,
    text::TextEncoding encoding = text::TextEncoding::CodePage437);

// `path` as it is reached from the current directory: relative when it lies
// below it, absolute otherwise.
std::string PathFromHere(const std::string& path);

void CloseFileDescriptor(int fd);

// The program's error number for a system error met while opening or
// finding a file, and while reading one.
int OpenErrorNumber(int systemError);
int ReadErrorNumber(int systemError);

}  // namespace topics
