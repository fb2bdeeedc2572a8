// Data file names as the program writes them: the bytes a name may not hold,
// upper-casing, the parts between separators and the eight-plus-three form.
// Pure text work; nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"

namespace topics {

// 0 when `name` may name a data file; otherwise "Bad file name or number"
// (empty) or "Bad file name" (a forbidden byte, a misplaced colon, or two
// points in one part other than "." and "..").
int CheckFileName(std::string_view name);
// Why CheckFileName refuses `name`, in words for a user ("a file name may
// not hold *"); empty when it does not refuse it.
std::string FileNameFault(std::string_view name);

// The parts between "\" and "/" separators, empty parts dropped.
std::vector<std::string> NameParts(std::string_view name);

// The name part cut to eight characters and the extension to three; `part`
// itself when it already fits. A character of code page 437 is a byte; one
// of UTF-8 is a whole character with its combining marks, never cut.
std::string ShortName(
    std::string_view part,
    text::TextEncoding encoding = text::TextEncoding::CodePage437);

}  // namespace topics
