// Which names may name a data file, and how they are shaped.
#include "topics/file_names.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "text/code_page.h"

namespace topics {
namespace {

// Tests the text rules for data file names with tables of inputs and wanted results, touching no
// files. The first test sorts names into accepted ones and the two kinds of refusal; the others
// cover upper-casing, splitting and cutting to eight-plus-three, first in bytes and then in UTF-8
// characters. Since the names are held as views with a length, a zero byte can stand inside one.
TEST(FileName, Check) {
  const struct {
    std::string_view in;
    int want;
  } kCases[] = {
      {"", console::kBadFileNameOrNumber},
      {".\\DATLOC.DAT", 0},
      {"./sub/animals.dat", 0},
      {".\\..\\..\\X.DAT", 0},
      {"SUB.DIR\\X.Y", 0},
      {".PROFILE", 0},
      {"A:FOO.DAT", 0},
      {"c:\\FOO", 0},
      {"NAME WITH BLANKS", 0},
      {"\x7f\x80\xe4\xff", 0},
      {".\\A:B", console::kBadFileName},
      {"1:FOO", console::kBadFileName},
      {"AB:C", console::kBadFileName},
      {":X", console::kBadFileName},
      {"A:B:C", console::kBadFileName},
      {"A.B.C", console::kBadFileName},
      {".\\A..B", console::kBadFileName},
      {".\\...", console::kBadFileName},
      {"X.Y.\\Z", console::kBadFileName},
      {"A\"B", console::kBadFileName},
      {"A+B", console::kBadFileName},
      {"A,B", console::kBadFileName},
      {"A;B", console::kBadFileName},
      {"A<B", console::kBadFileName},
      {"A=B", console::kBadFileName},
      {"A>B", console::kBadFileName},
      {"A[B", console::kBadFileName},
      {"A]B", console::kBadFileName},
      {"A|B", console::kBadFileName},
      {"A*B", console::kBadFileName},
      {"A?B", console::kBadFileName},
      {std::string_view("A\0B", 3), console::kBadFileName},
      {"A\tB", console::kBadFileName},
      {"A\x1f", console::kBadFileName},
  };
  // A failing row is named by its input, since the rows share one check.
  for (const auto& c : kCases) {
    EXPECT_EQ(CheckFileName(c.in), c.want) << c.in;
  }
}

TEST(FileName, Shapes) {
  // The signs ` and { stand just outside a to z, and @ just before A, so a range one too wide
  // would change them. The bytes 80h and E4h must stay as they are.
  EXPECT_EQ(text::UpperCased("animals.Dat\x80\xe4z{`@"),
            "ANIMALS.DAT\x80\xe4Z{`@");
  // The doubled and the trailing separator must add no empty part, while "." is kept as a part.
  EXPECT_EQ(NameParts(".\\SUB//X.DAT\\"),
            (std::vector<std::string>{".", "SUB", "X.DAT"}));
  const struct {
    std::string_view in;
    std::string_view want;
  } kShort[] = {
      {"ANIMALS.DAT", "ANIMALS.DAT"},
      {"ABCDEFGH.ABC", "ABCDEFGH.ABC"},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
      {"ABCDEFGHI", "ABCDEFGH"},
      {"A.BCDE", "A.BCD"},
      {".PROFILE", ".PRO"},
      {"X.", "X."},
  };
  // No encoding is given, so this also covers the default, where a character is one byte.
  for (const auto& c : kShort) {
    EXPECT_EQ(ShortName(c.in), c.want) << c.in;
  }
}

// A name read from a UTF-8 file is cut in characters, never inside one; a
// code page 437 name with the same bytes is cut in bytes as ever.
TEST(FileName, ShortUtf8Names) {
  // In UTF-8 these Cyrillic letters take two bytes and 猫 takes three, so the same limit of eight
  // keeps 16 or 24 bytes. As code page 437 the limit falls after four Cyrillic letters. The marked
  // row holds nine letters with their marks and must keep eight whole pairs.
  const struct {
    std::string_view in;
    text::TextEncoding encoding;
    std::string_view want;
  } kShort[] = {
      {"слова.DAT", text::TextEncoding::Utf8, "слова.DAT"},
      {"длинноеимя.DAT", text::TextEncoding::Utf8, "длинноеи.DAT"},
      {"длинноеимя.DAT", text::TextEncoding::CodePage437,
       "\xd0\xb4\xd0\xbb\xd0\xb8\xd0\xbd.DAT"},
      {"ABC.текст", text::TextEncoding::Utf8, "ABC.тек"},
      {"猫猫猫猫猫猫猫猫猫.DAT", text::TextEncoding::Utf8,
       "猫猫猫猫猫猫猫猫.DAT"},
      // A mark goes with its letter; a bad byte is one character.
      {"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
       text::TextEncoding::Utf8,
       "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff.DAT", text::TextEncoding::Utf8,
       "\xff\xff\xff\xff\xff\xff\xff\xff.DAT"},
  };
  for (const auto& c : kShort) {
    EXPECT_EQ(ShortName(c.in, c.encoding), c.want) << c.in;
  }
}

}  // namespace
}  // namespace topics
