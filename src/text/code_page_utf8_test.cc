#include "text/code_page_utf8.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/byte_scan.h"
#include "text/code_page_text.h"

namespace text {
namespace {

// The fast path against the general one, in a buffer of exactly the room
// asked for with a guard after it.
void ExpectAsGeneralPath(const std::string& bytes) {
  std::size_t room = kMostUtf8BytesOfCodePageByte * bytes.size();
  std::vector<char> out(room + 16, '\x5A');
  bool control = true;
  std::size_t made = WriteUtf8OfCodePage(bytes, out.data(), control);
  ASSERT_LE(made, room);
  EXPECT_EQ(control, HasControlByte(bytes));
  EXPECT_EQ(std::string(out.data(), made), Utf8OfCodePage(bytes));
  EXPECT_EQ(std::string(out.data() + room, 16), std::string(16, '\x5A'));
}

TEST(CodePageUtf8, EveryByteAloneAndAllTogether) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    ExpectAsGeneralPath(std::string(1, static_cast<char>(b)));
    all += static_cast<char>(b);
  }
  ExpectAsGeneralPath(all);
  ExpectAsGeneralPath("");
}

TEST(CodePageUtf8, RunsOfAsciiOfEveryLengthAroundOtherBytes) {
  // Runs that end inside, at and past a block of sixteen, between the bytes
  // a table gives (controls the console acts on, picture glyphs, accents,
  // NUL, the erase byte) and at either end.
  const char kOthers[] = {'\x82', '\x01', '\x09', '\x0A', '\x00',
                          '\x7F', '\xFF', '\xDB', '\x1A', '\x1F'};
  std::uint32_t state = 7;
  for (std::size_t run = 0; run <= 40; ++run) {
    for (char other : kOthers) {
      std::string ascii;
      for (std::size_t i = 0; i < run; ++i) {
        state = state * 1664525u + 1013904223u;
        ascii += static_cast<char>(0x20 + (state >> 24) % 95);
      }
      ExpectAsGeneralPath(ascii + other);
      ExpectAsGeneralPath(std::string(1, other) + ascii);
      ExpectAsGeneralPath(ascii + other + other + ascii + other + ascii);
    }
  }
}

TEST(CodePageUtf8, TextsOfHighBytesOnlyTakeThreeBytesEach) {
  // The box drawings are three bytes of UTF-8 each: the room asked for is
  // used up exactly.
  ExpectAsGeneralPath(std::string(100, '\xC4'));
  ExpectAsGeneralPath(std::string(33, '\xDB') + "x" + std::string(17, '\xB0'));
}

}  // namespace
}  // namespace text
