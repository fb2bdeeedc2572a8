// Reading the fuzz targets' seed corpora.
#include "testing/fuzz_corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_fakes {

std::vector<CorpusEntry> ReadCorpus(const std::string& folder) {
  std::vector<CorpusEntry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::string(QUILLORY_SOURCE_DIR) + folder)) {
    std::string name = entry.path().filename().string();
    // Subfolders are skipped, not searched.
    if (!entry.is_regular_file() || name.starts_with(".")) continue;
    // Binary mode and the unformatted iterators keep each byte as stored, including zeros, line
    // ends and blanks.
    std::ifstream in(entry.path(), std::ios::binary);
    entries.push_back({.name = name,
                       .bytes = std::string(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>())});
  }
  // The directory iterator's order is unspecified; sorting makes every replay run alike. Names
  // compare character by character, so "10" comes before "9".
  std::sort(entries.begin(), entries.end(),
            [](const CorpusEntry& a, const CorpusEntry& b) {
              return a.name < b.name;
            });
  return entries;
}

}  // namespace testing_fakes
