// Replays the deck reader's fuzz corpus through the fuzz target's own entry
// point, so that an input that once broke a rule stays fixed.
#include <cstddef>
#include <cstdint>

#include <gtest/gtest.h>

#include "testing/fuzz_corpus.h"

extern "C" int DeckReaderFuzzTestOneInput(const std::uint8_t* data,
                                          std::size_t size);

namespace topic_tool {
namespace {

TEST(DeckReaderFuzz, CorpusReplaysClean) {
  std::vector<testing_fakes::CorpusEntry> corpus =
      testing_fakes::ReadCorpus("/src/topic_tool/decks/fuzz_corpus");
  for (const testing_fakes::CorpusEntry& input : corpus) {
    SCOPED_TRACE(input.name);
    DeckReaderFuzzTestOneInput(
        reinterpret_cast<const std::uint8_t*>(input.bytes.data()),
        input.bytes.size());
  }
  EXPECT_FALSE(corpus.empty());
}

}  // namespace
}  // namespace topic_tool
