#include "text/code_page_text.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/unicode_text.h"

namespace text {
namespace {

TEST(CodePageText, EveryByteOfATextStandsForOneCharacterAndBack) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    // CharacterOf gives 0 for 1Ah, and ExactByte has no byte for 0. The loop starts at 1 for the
    // same reason.
    if (b == 0x1A) continue;
    char32_t c = CharacterOf(static_cast<std::uint8_t>(b));
    // If two bytes shared a character, the way back could name just one of them.
    EXPECT_TRUE(seen.insert(c).second) << b;
    ASSERT_TRUE(ExactByte(c).has_value()) << b;
    EXPECT_EQ(*ExactByte(c), b) << b;
  }
}

TEST(CodePageText, ControlBytesTheConsoleActsOnAreTheirControls) {
  struct {
    std::uint8_t byte;
    char32_t character;
  } cases[] = {
      {0x07, 0x07}, {0x09, 0x09}, {0x0A, 0x0A}, {0x0D, 0x0D}, {0x0C, 0x0C},
      {0x1C, 0x1C}, {0x1F, 0x1F}, {0x01, U'☺'}, {0x08, U'◘'}, {0x1B, U'←'},
      {0x7F, U'⌂'}, {0x82, U'é'}, {0xE1, U'ß'}, {0xFF, 0xA0}, {0x41, U'A'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharacterOf(c.byte), c.character) << int(c.byte);
  // A bullet typed in a spreadsheet must not become the beep that byte 7 is.
  EXPECT_FALSE(ExactByte(U'•').has_value());
  // Byte 01h holds ☺, so the control character U+0001 has no byte of its own.
  EXPECT_FALSE(ExactByte(0x01).has_value());
  EXPECT_FALSE(ExactByte(0x00).has_value());
  EXPECT_FALSE(ExactByte(U'ł').has_value());
}

// The characters of two bytes are decoded in place: they give the byte of
// the decoder's character, or stop where it has none, as every other does.
TEST(CodePageText, TwoByteCharactersAsTheDecoderReadsThem) {
  for (char32_t c = 0x80; c < 0x800; ++c) {
    std::string utf8 = "a";
    AppendUtf8(utf8, c);
    utf8 += "b";
    std::string out;
    std::size_t at = AppendExactBytes(utf8, out);
    std::uint8_t byte = ByteOf(c);
    if (byte == 0) {
      EXPECT_EQ(at, 1u) << static_cast<unsigned>(c);
      EXPECT_EQ(out, "a");
    } else {
      EXPECT_EQ(at, utf8.size()) << static_cast<unsigned>(c);
      EXPECT_EQ(out, std::string("a") + static_cast<char>(byte) + "b");
    }
  }
  // A lead byte without its continuation is no character.
  std::string out;
  EXPECT_EQ(AppendExactBytes("a\xC3", out), 1u);
  EXPECT_EQ(AppendExactBytes("a\xC3(", out), 1u);
}

// Sixteen bytes at a time or one: wherever a character that is not
// printable ASCII falls, the bytes are those of the character-at-a-time
// path, and the text stops at the first character without one.
TEST(CodePageText, ExactBytesWhereverTheBlocksOfSixteenFall) {
  const char32_t kOthers[] = {U'\u00E9', U'\u00FC', U'\u2591',    U'\u20AC',
                              U'\t',     U'\u007F', U'\U0001F600'};
  for (std::size_t before = 0; before < 40; ++before) {
    for (char32_t other : kOthers) {
      std::string text(before, 'a');
      AppendUtf8(text, other);
      text += std::string(before % 19, 'b') + "\xC3\xA9" + "tail";
      // The character-at-a-time path.
      std::string want;
      std::size_t stop = 0;
      while (stop < text.size()) {
        std::size_t length = 0;
        auto byte = ExactByte(CharacterAt(text, stop, length));
        if (!byte) break;
        want += static_cast<char>(*byte);
        stop += length;
      }
      std::string out;
      SCOPED_TRACE(std::to_string(before) + " " +
                   std::to_string(static_cast<unsigned>(other)));
      EXPECT_EQ(AppendExactBytes(text, out), stop);
      EXPECT_EQ(out, want);
    }
  }
}

TEST(Transliterator, NearFormsFromGlibc) {
  Transliterator codePage("IBM437");
  struct {
    char32_t c;
    std::string want;
  } cases[] = {
      {U'ł', "l"}, {U'“', "\""}, {U'”', "\""},  {U'‘', "'"},
      {U'–', "-"}, {U'—', "--"}, {U'…', "..."}, {U'€', "EUR"},
      {U'ő', "o"}, {U'ﬁ', "fi"}, {U'中', "?"},  {0x0301, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(codePage.Convert(c.c), c.want) << Utf8Of(std::u32string(1, c.c));
}

TEST(Transliterator, AgreesWithTheConsoleOnTheHighBytes) {
  // A near form iconv gives in the high half must show as what iconv meant.
  Transliterator codePage("IBM437");
  // iconv and the glyph table must agree byte for byte: E1h draws ß, so ß must convert to E1h.
  for (int b = 0x80; b < 0x100; ++b) {
    char32_t glyph = text::GlyphOf(static_cast<std::uint8_t>(b));
    EXPECT_EQ(codePage.Convert(glyph), std::string(1, static_cast<char>(b)))
        << b;
  }
}

TEST(AsciiLettersOf, FileNameStems) {
  EXPECT_EQ(AsciiLettersOf(U"Spanish verbs"), "SPANISHVERBS");
  // The accents go through transliteration, the spaces and the comma drop out, and the digit
  // stays.
  EXPECT_EQ(AsciiLettersOf(U"Café crème, 2e"), "CAFECREME2E");
  EXPECT_EQ(AsciiLettersOf(U"Łódź"), "LODZ");
  EXPECT_EQ(AsciiLettersOf(U"日本語"), "");
}

}  // namespace
}  // namespace text
