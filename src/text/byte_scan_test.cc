// The fast paths over bytes agree with the plain, byte-at-a-time and
// character-at-a-time paths they stand in for, wherever the byte that
// stops them falls in the blocks of sixteen.
#include "text/byte_scan.h"

#include <string>

#include <gtest/gtest.h>

#include "text/code_page_text.h"

namespace text {
namespace {

bool PrintableByteByByte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7E)
      return false;
  }
  return true;
}

TEST(IsPrintableAsciiText, AgreesWithTheCodePagePathEverywhere) {
  const std::string plain = "The quick brown fox, \"quoted\" ~ {jumps} 0123456";
  ASSERT_GT(plain.size(), 40u);
  EXPECT_TRUE(IsPrintableAsciiText(""));
  for (std::size_t size : {std::size_t{1}, std::size_t{15}, std::size_t{16},
                           std::size_t{17}, std::size_t{33}, plain.size()}) {
    std::string base = plain.substr(0, size);
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = base;
        text[at] = static_cast<char>(byte);
        SCOPED_TRACE(std::to_string(size) + " " + std::to_string(at) + " " +
                     std::to_string(byte));
        bool fast = IsPrintableAsciiText(text);
        ASSERT_EQ(fast, PrintableByteByByte(text));
        if (!fast) continue;
        // The general path gives such a text back byte for byte.
        std::string out;
        ASSERT_EQ(AppendExactBytes(text, out), text.size());
        ASSERT_EQ(out, text);
        ASSERT_FALSE(HasControlByte(text));
      }
    }
  }
}

}  // namespace
}  // namespace text
