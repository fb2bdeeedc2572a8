// Replays the fuzz corpus through the fuzz target's own entry point, so an
// input that once broke the field reader stays fixed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

namespace topics {
namespace {

TEST(FieldReaderFuzz, CorpusReplaysClean) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           QUILLORY_SOURCE_DIR "/src/topics/fuzz_corpus")) {
    if (!entry.is_regular_file() ||
        entry.path().filename().string().starts_with("."))
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                           bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace topics
