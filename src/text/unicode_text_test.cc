/*
 * Checks the UTF-8 functions against iconv and against results written out by hand. The first test
 * strings well-formed and malformed pieces together at random and compares where the hand-written
 * check and iconv stop. The second takes short texts with stray bytes and compares the repaired
 * text and the count of replacements. Both also tie the two lossy functions together: on a
 * well-formed prefix they must change nothing, and on stray bytes the decoded characters, written
 * back with Utf8Of, must equal the text from LossyUtf8.
 */
#include "text/unicode_text.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace text {
namespace {

// The check of UTF-8 is written by hand for speed; glibc's iconv is the
// reference it must agree with, byte for byte, on where the first fault is.
TEST(ValidUtf8Prefix, AgreesWithIconv) {
  const std::string kValid[] = {"a",
                                "\t",
                                "\xC3\xA9",
                                "\xD0\xB4",
                                "\xDF\xBF",
                                "\xC2\x80",
                                "\xE2\x80\x9C",
                                "\xE0\xA0\x80",
                                "\xED\x9F\xBF",
                                "\xEF\xBF\xBF",
                                "\xF0\x9F\x98\x80",
                                "\xF4\x8F\xBF\xBF",
                                std::string(1, '\0'),
                                "0123456789abcdef0123456789"};
  // Malformed alone, but not always in company: E2 82 followed by the piece 80 is a whole
  // character. That is why the expected place of the fault comes from iconv and not from the
  // pieces chosen.
  const std::string kInvalid[] = {"\xC0\x80",
                                  "\xC1\xBF",
                                  "\xC2",
                                  "\xE0\x9F\xBF",
                                  "\xED\xA0\x80",
                                  "\xF0\x8F\xBF\xBF",
                                  "\xF4\x90\x80\x80",
                                  "\xF5\x80\x80\x80",
                                  "\xF8\x88\x80\x80\x80",
                                  "\x80",
                                  "\xBF",
                                  "\xFE",
                                  "\xFF",
                                  "\xE2\x82"};
  // The fixed seed gives the same strings on each run, so the round number in a failure is enough
  // to find its input again.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Long enough for the sixteen-byte steps, with a fault at any place in
    // them, or none.
    std::string bytes;
    // Between 0 and 39 pieces, about one in sixteen of them malformed; none at all tests the empty
    // text.
    for (int n = random() % 40; n > 0; --n) {
      bytes += random() % 16 == 0 ? kInvalid[random() % std::size(kInvalid)]
                                  : kValid[random() % std::size(kValid)];
    }
    std::u32string decoded;
    std::size_t consumed = 0;
    bool whole = DecodeWith("UTF-8", bytes, decoded, consumed);
    EXPECT_EQ(ValidUtf8Prefix(bytes), consumed) << round;
    EXPECT_EQ(IsUtf8(bytes), whole) << round;
    int replaced = 0;
    // Cut at the place where iconv stopped, so the rest of the round deals with well-formed text.
    std::string valid = bytes.substr(0, consumed);
    EXPECT_EQ(DecodeUtf8Lossy(valid, replaced), decoded) << round;
    EXPECT_EQ(LossyUtf8(valid, replaced), valid) << round;
  }
}

TEST(LossyUtf8, EachStrayByteIsOneReplacement) {
  // A cut-off character is not replaced as a unit: each of its bytes is tried as a start, so E2 82
  // before an x counts 2 and the three bytes ED A0 80 count 3.
  struct {
    std::string in;
    std::string want;
    int replaced;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9", 0},
      {"caf\xE9", "caf\xEF\xBF\xBD", 1},
      {"\xE2\x82x", "\xEF\xBF\xBD\xEF\xBF\xBDx", 2},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
  };
  for (const auto& c : cases) {
    int replaced = 0;
    EXPECT_EQ(LossyUtf8(c.in, replaced), c.want) << c.in;
    EXPECT_EQ(replaced, c.replaced) << c.in;
    EXPECT_EQ(Utf8Of(DecodeUtf8Lossy(c.in, replaced)), c.want) << c.in;
  }
}

}  // namespace
}  // namespace text
