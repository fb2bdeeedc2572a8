// Replays the fuzz corpus through the fuzz target's own entry point, so an
// input that once broke the field reader stays fixed.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "testing/fuzz_corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace topics {
namespace {

TEST(FieldReaderFuzz, CorpusReplaysClean) {
  std::vector<testing_fakes::CorpusEntry> corpus =
      testing_fakes::ReadCorpus("/src/topics/fuzz_corpus");
  for (const testing_fakes::CorpusEntry& input : corpus) {
    SCOPED_TRACE(input.name);
    LLVMFuzzerTestOneInput(
        reinterpret_cast<const std::uint8_t*>(input.bytes.data()),
        input.bytes.size());
  }
  EXPECT_FALSE(corpus.empty());
}

}  // namespace
}  // namespace topics
