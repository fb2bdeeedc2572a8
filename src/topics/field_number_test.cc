// The forms an integer field may take, and the ones that fail.
#include "topics/field_number.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace topics {
namespace {

std::string ValueOf(std::string_view bytes) {
  IntegerValue integer = IntegerFieldValue(bytes);
  if (integer.errorNumber != 0)
    return console::ErrorMessage(integer.errorNumber);
  return std::to_string(integer.value);
}

TEST(IntegerField, Forms) {
  const struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      // Hexadecimal and octal: 16-bit patterns, a sign after the prefix, no
      // blank inside, 32 bits at most.
      {"&H7FFF", "32767"},
      {"&H8000", "-32768"},
      {"&hffff", "-1"},
      {"&O17", "15"},
      {"&o17", "15"},
      {"&17", "15"},
      {"&O177777", "-1"},
      {"&O100000", "-32768"},
      {"&H-1", "-1"},
      {"&H+10", "16"},
      {"&H-8000", "-32768"},
      {"&H-8001", "Overflow"},
      {"&H10000", "Overflow"},
      {"&HFFFFFFFF", "-1"},
      {"&HFFFF8000", "-32768"},
      {"&H100000000", "Overflow"},
      {"&H0000000000FF", "255"},
      {"&H", "0"},
      {"&HG1", "0"},
      {"&8", "0"},
      {"& H1", "0"},
      {"&H1 2", "1"},
      {"\t\n &H10", "16"},
      // Type marks after hexadecimal: & keeps the 32-bit value.
      {"&HFFFF&", "Overflow"},
      {"&H7FFF&", "32767"},
      {"&HFFFF%", "-1"},
      {"&H10000%", "Type mismatch"},
      {"&HFF!", "255"},
      // Decimal: sign, point, exponent with E or D, blanks between ignored.
      {"1e2", "100"},
      {"1E+2", "100"},
      {"1d1", "10"},
      {"12E", "12"},
      {"-\t5", "-5"},
      {"- 1 2 . 5", "-12"},
      {"1 2", "12"},
      {"+7", "7"},
      {"2.5D0", "2"},
      {"1.2.3", "1"},
      {"15E-1", "2"},
      {"\n\n42", "42"},
      {"0000000000000000000007", "7"},
      {"0.0000000000000000000000000000001E31", "1"},
      // Halfway goes to the even integer.
      {"2.5", "2"},
      {"3.5", "4"},
      {"-2.5", "-2"},
      {"0.5", "0"},
      {".51", "1"},
      {"32766.5", "32766"},
      {"-32768.5", "-32768"},
      // No digit before the exponent: 0. The rest of a field is ignored.
      {"", "0"},
      {"word", "0"},
      {"-", "0"},
      {".", "0"},
      {"E5", "0"},
      {"\"5\"", "0"},
      {"12xyz", "12"},
      // Out of range.
      {"32767", "32767"},
      {"-32768", "-32768"},
      {"32768", "Overflow"},
      {"-32769", "Overflow"},
      {"32767.5", "Overflow"},
      {"99999999999999999999999", "Overflow"},
      {"1e400", "Overflow"},
      {"1e-400", "0"},
      // Type marks after decimal numbers.
      {"100%", "100"},
      {"100000%", "Type mismatch"},
      {"1.0%", "Type mismatch"},
      {"1E1%", "Type mismatch"},
      {"5&", "5"},
      {"40000&", "Overflow"},
      {"3000000000&", "Type mismatch"},
      {"1.5&", "Type mismatch"},
      {"2.5!", "2"},
      {"2.5#", "2"},
      {"7 %", "7"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ValueOf(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace topics
