// The code page's glyphs, as drawn and as typed back.
#include "text/code_page.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(GlyphOf, ShowsEveryByte) {
  struct {
    int in;
    char32_t want;
  } kCases[] = {
      {0, U' '},    {1, U'☺'},    {7, U'•'},         {13, U'♪'},   {27, U'←'},
      {31, U'▼'},   {'A', U'A'},  {'~', U'~'},       {127, U'⌂'},  {128, U'Ç'},
      {0xb3, U'│'}, {0xc4, U'─'}, {0xc9, U'╔'},      {0xdb, U'█'}, {0xe1, U'ß'},
      {0xe6, U'µ'}, {0xfe, U'■'}, {0xff, U'\u00A0'},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(c.in)), c.want) << c.in;
  }
}

TEST(TypedByte, TakesEveryHighGlyphBackToItsByte) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(TypedByte(GlyphOf(static_cast<std::uint8_t>(byte))), byte)
        << byte;
  }
  EXPECT_EQ(TypedByte(U'☺'), std::nullopt);  // byte 1 is Ctrl+A as a key
  EXPECT_EQ(TypedByte(U'€'), std::nullopt);
  EXPECT_EQ(TypedByte(U'A'), std::nullopt);  // ASCII comes as its own byte
  // The one table read both ways gives a typed character the byte whose
  // glyph it is, and nothing else, across the plane.
  for (char32_t c = 0; c < 0x10000; ++c) {
    std::optional<std::uint8_t> want;
    for (int byte = 128; byte < 256 && !want; ++byte) {
      if (GlyphOf(static_cast<std::uint8_t>(byte)) == c)
        want = static_cast<std::uint8_t>(byte);
    }
    ASSERT_EQ(TypedByte(c), want) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace text
