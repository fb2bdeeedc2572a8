// Replays the deck reader's fuzz corpus through the fuzz target's own entry
// point, so that an input that once broke a rule stays fixed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

extern "C" int DeckReaderFuzzTestOneInput(const std::uint8_t* data,
                                          std::size_t size);

namespace topic_tool {
namespace {

TEST(DeckReaderFuzz, CorpusReplaysClean) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           QUILLORY_SOURCE_DIR "/src/topic_tool/fuzz_corpus")) {
    if (!entry.is_regular_file() ||
        entry.path().filename().string().starts_with("."))
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    DeckReaderFuzzTestOneInput(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace topic_tool
