// Texts taken apart into characters and columns, in both encodings.
#include "text/text_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace text {
namespace {

constexpr TextEncoding kCp437 = TextEncoding::CodePage437;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// The inline way through the decoder for ASCII and two-byte characters
// takes exactly what the library takes, cut short or followed by anything.
TEST(DecodeUtf8, TakesWhatTheLibraryTakes) {
  // Every pair of bytes is tried in three shapes: the lead alone, the pair, and the pair with 80h
  // after it. The last completes three-byte characters such as E3h 81h 80h, and shows that a byte
  // after a two-byte character is left alone.
  for (int lead = 0; lead < 256; ++lead) {
    for (int next = 0; next < 256; ++next) {
      for (std::string bytes :
           {std::string{static_cast<char>(lead)},
            std::string{static_cast<char>(lead), static_cast<char>(next)},
            std::string{static_cast<char>(lead), static_cast<char>(next),
                        '\x80'}}) {
        Utf8Character fast = DecodeUtf8(bytes, 0);
        Utf8Character library = DecodeUtf8ByLibrary(bytes, 0);
        ASSERT_EQ(fast.length, library.length) << lead << " " << next;
        // A length of 0 means no character, so the code is compared only when there is one.
        if (fast.length > 0) {
          ASSERT_EQ(fast.code, library.code) << lead;
        }
      }
    }
  }
  // Overlong forms, surrogates and what lies past U+10FFFF are none.
  for (std::string bytes : {"\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xF5\x80\x80\x80"})
    EXPECT_EQ(DecodeUtf8(bytes, 0).length, 0u) << bytes;
  // The loops above stop at three bytes, so a four-byte character is decoded by itself: the
  // payload bits of F0h 9Fh 98h 80h are 0, 1Fh, 18h and 0, which join to 1F600h.
  EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98\x80", 0).code, U'\U0001F600');
}

// Each row decodes the character at byte 0, and its size is as much under test as its code,
// because callers advance by it.
TEST(DecodeCharacter, TakesOneCharacterWithItsWidth) {
  struct {
    const char* in;
    std::string text;
    TextEncoding encoding;
    // Fields that a row leaves out take the defaults of TextCharacter: not Unicode, one byte, one
    // column. The rows for invalid bytes thus also demand that U+FFFD takes one column.
    TextCharacter want;
  } kCases[] = {
      {"code page byte", "\x82", kCp437, {.code = 0x82}},
      {"code page bytes that read as UTF-8 stay bytes",
       "\xc3\xa9",
       kCp437,
       {.code = 0xc3}},
      {"ASCII in UTF-8 is a byte", "a", kUtf8, {.code = 'a'}},
      {"a control byte in UTF-8 is a byte", "\x01", kUtf8, {.code = 1}},
      {"Cyrillic",
       "\xd0\xb4",
       kUtf8,
       {.code = U'д', .unicode = true, .size = 2, .columns = 1}},
      {"CJK is wide",
       "\xe7\x8c\xab",
       kUtf8,
       {.code = U'猫', .unicode = true, .size = 3, .columns = 2}},
      {"fullwidth is wide",
       "\xef\xbc\xa1",
       kUtf8,
       {.code = U'Ａ', .unicode = true, .size = 3, .columns = 2}},
      {"outside the BMP",
       "\xf0\x9f\x98\x80",
       kUtf8,
       {.code = U'😀', .unicode = true, .size = 4, .columns = 2}},
      {"combining acute",
       "\xcc\x81",
       kUtf8,
       {.code = U'\u0301', .unicode = true, .size = 2, .columns = 0}},
      {"combining voiced mark",
       "\xe3\x82\x99",
       kUtf8,
       {.code = U'\u3099', .unicode = true, .size = 3, .columns = 0}},
      {"a lone continuation byte",
       "\x80",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 1}},
      {"a cut sequence is one byte at a time",
       "\xe3\x81"
       "a",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 1}},
      {"an overlong form",
       "\xc0\xaf",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 1}},
      {"a surrogate",
       "\xed\xa0\x80",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 1}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 1}},
      {"a C1 control cannot show itself",
       "\xc2\x85",
       kUtf8,
       {.code = kReplacementCharacter, .unicode = true, .size = 2}},
  };
  for (const auto& c : kCases) {
    // What follows the first character is not looked at: in the cut sequence, 81h and "a" remain
    // for later calls.
    TextCharacter got = DecodeCharacter(c.text, 0, c.encoding);
    EXPECT_EQ(got.code, c.want.code) << c.in;
    EXPECT_EQ(got.unicode, c.want.unicode) << c.in;
    EXPECT_EQ(got.size, c.want.size) << c.in;
    // Size and columns vary independently: the C1 control takes two bytes and one column, the
    // combining acute two bytes and none.
    EXPECT_EQ(got.columns, c.want.columns) << c.in;
  }
}

// The same six bytes appear in both encodings, giving 6 columns as code page bytes and 3 as
// Cyrillic letters.
TEST(TextColumns, CountsBytesInCodePageAndWidthsInUtf8) {
  // The row with 山 adds up as 2 for the character, 1 for the space, 1 for each parenthesis and 2
  // for each of the two kana, 9 in all. In the row after it, "e", "t" and "é" count one each and
  // the mark nothing.
  struct {
    std::string text;
    TextEncoding encoding;
    int want;
  } kCases[] = {
      {"", kUtf8, 0},
      {"\xd0\xb4\xd0\xbe\xd0\xbc", kCp437, 6},  // the bytes of "дом"
      {"\xd0\xb4\xd0\xbe\xd0\xbc", kUtf8, 3},
      {"\xe5\xb1\xb1 (\xe3\x82\x84\xe3\x81\xbe)", kUtf8, 9},  // 山 (やま)
      {"e\xcc\x81t\xc3\xa9", kUtf8, 3},                       // a mark: none
      {"a\tb\x07", kUtf8, 4},  // control bytes count one each, as in old texts
      {"\xff\xfe", kUtf8, 2},  // U+FFFD for each bad byte
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TextColumns(c.text, c.encoding), c.want) << c.text;
  }
}

TEST(BytesWithin, EndsOnAWholeCharacter) {
  // By bytes, "a" and "b" are 0 and 1, 猫 is 2 to 4, "e" is 5, its mark 6 and 7, and "z" is 8. By
  // columns, 猫 fills 3 and 4, "e" is 5 and "z" is 6.
  const std::string wideThenMark =
      "ab\xe7\x8c\xab"
      "e\xcc\x81"
      "z";  // ab猫éz
  // Limits of 2 and 3 columns both give 2 bytes, since half of a wide character is never taken. At
  // 5 columns the result is 8 rather than 6, because the mark adds no width. A limit beyond the
  // text gives its whole length.
  struct {
    std::string text;
    int columns;
    TextEncoding encoding;
    std::size_t want;
  } kCases[] = {
      {"abcdef", 4, kCp437, 4},    {"abc", 80, kCp437, 3},
      {wideThenMark, 2, kUtf8, 2},  // 猫 would need columns 3 and 4
      {wideThenMark, 3, kUtf8, 2}, {wideThenMark, 4, kUtf8, 5},
      {wideThenMark, 5, kUtf8, 8},  // é keeps its mark
      {wideThenMark, 0, kUtf8, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(BytesWithin(c.text, c.columns, c.encoding), c.want)
        << c.text << " in " << c.columns;
  }
}

TEST(AppendStreamBytes, WritesBytesAsThemselvesAndCharactersInUtf8) {
  // One string collects all three results, so a stray byte between them would show as well.
  std::string out;
  AppendStreamBytes(out, {.code = 0x82});
  AppendStreamBytes(out, DecodeCharacter("\xe7\x8c\xab", 0, kUtf8));
  // The sequence lacks its last byte, so the decoder returns U+FFFD for E7h alone, and EFh BFh BDh
  // is written for it. The 8Ch is not part of this call.
  AppendStreamBytes(out, DecodeCharacter("\xe7\x8c", 0, kUtf8));
  EXPECT_EQ(out, "\x82\xe7\x8c\xab\xef\xbf\xbd");
}

}  // namespace
}  // namespace text
