// The seed corpora of the fuzz targets, for the tests that replay them.
#pragma once

#include <string>
#include <vector>

namespace testing_fakes {

struct CorpusEntry {
  std::string name;
  std::string bytes;
};

// Every input of the corpus in `folder` (from the source tree's top, e.g.
// "/src/topics/fuzz_corpus"), in name order; files whose names start with
// "." are no inputs.
std::vector<CorpusEntry> ReadCorpus(const std::string& folder);

}  // namespace testing_fakes
