// Integer and real texts.
#include "console/number_text.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(IntegerText, SignPositionDigitsAndOneBlank) {
  struct {
    std::int16_t in;
    const char* want;
  } kCases[] = {{12, " 12 "},
                {0, " 0 "},
                {-5, "-5 "},
                {-32768, "-32768 "},
                {32767, " 32767 "}};
  for (const auto& c : kCases) EXPECT_EQ(IntegerText(c.in), c.want) << c.in;
}

TEST(RealText, FixedAndExponentForms) {
  struct {
    float in;
    const char* want;
  } kCases[] = {
      {0.0f, " 0 "},
      {100.0f, " 100 "},
      {66.0f, " 66 "},
      {0.25f, " .25 "},
      {0.5f, " .5 "},
      {0.05f, " .05 "},
      {-2.5f, "-2.5 "},
      {1234567.0f, " 1234567 "},
      {12345678.0f, " 1.234568E+07 "},
      {1e7f, " 1E+07 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {1.5e-8f, " 1.5E-08 "},
      {0.1f, " .1 "},  // 0.100000001490116... rounds to seven digits
      {2.0f / 3.0f, " .6666667 "},
      {9999999.5f, " 1E+07 "},  // rounding carries into a new digit
      {3.4e38f, " 3.4E+38 "},
      {-0.0f, " 0 "},
  };
  for (const auto& c : kCases) EXPECT_EQ(RealText(c.in), c.want) << c.in;
}

TEST(RealText, RoundsHalfUpOnTheDecimalDigits) {
  // 1.0000005 is not a float; 0.5 steps of 2^-k are: 8388609 / 8 = 1048576.125
  // has eight digits and its eighth is 2, 1048576.5 rounds up.
  EXPECT_EQ(RealText(1048576.5f), " 1048577 ");
  EXPECT_EQ(RealText(1048577.5f), " 1048578 ");
  EXPECT_EQ(RealText(1048576.125f), " 1048576 ");
}

}  // namespace
}  // namespace console
