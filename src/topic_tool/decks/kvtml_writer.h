// A topic's cards as a vocabulary file for KDE's learning programs (XML,
// version 2), written so that `import` gives back the very same texts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/topic_files.h"

namespace topic_tool {

// The generator a vocabulary file names when this tool wrote it: such a
// file is imported exactly, as an export with the marker line is.
inline constexpr std::string_view kKvtmlGenerator = "quillory-topic export";

// The file of these UTF-8 texts, one entry a card. Characters XML cannot
// hold (C0 controls but TAB, LF and CR) become U+FFFD, counted in
// `replaced`.
std::string KvtmlText(const std::vector<std::string>& terms,
                      const std::vector<std::string>& definitions,
                      int& replaced);

// Writes the cards of `topic` (read from `fileName`) to `out` as a
// vocabulary file. Returns the exit status.
Exit ExportKvtml(const DataFileText& topic, const std::string& fileName,
                 std::FILE* out, std::FILE* err);

}  // namespace topic_tool
