// Integer and real texts of the console.
#include "console/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace console {
namespace {

constexpr int kSignificantDigits = 7;

struct Decimal {
  std::string digits;  // no leading or trailing zeros; "0" for zero
  int exponent = 0;    // the power of ten of the last digit
};

// The value's exact decimal digits rounded half up to seven significant ones.
Decimal RoundToSeven(float value) {
  // A float's exact decimal expansion has far fewer than 160 significant
  // digits, so this prints it exactly.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%.160e",
                std::fabs(static_cast<double>(value)));
  std::string_view text = buffer;
  std::size_t e = text.find('e');
  int exponent = std::atoi(buffer + e + 1);
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  if (digits.find_first_not_of('0') == std::string::npos) return {"0", 0};
  bool roundUp = digits[kSignificantDigits] >= '5';
  digits.resize(kSignificantDigits);
  // The last kept digit is worth 10^(exponent - 6).
  int lastExponent = exponent - (kSignificantDigits - 1);
  if (roundUp) {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++lastExponent;
    } else {
      ++digits[i];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++lastExponent;
  }
  return {digits, lastExponent};
}

std::string FixedForm(const Decimal& d) {
  int count = static_cast<int>(d.digits.size());
  if (d.exponent >= 0) return d.digits + std::string(d.exponent, '0');
  int integerDigits = count + d.exponent;
  if (integerDigits <= 0)
    return "." + std::string(-integerDigits, '0') + d.digits;
  return d.digits.substr(0, integerDigits) + "." +
         d.digits.substr(integerDigits);
}

std::string ExponentForm(const Decimal& d) {
  int power = d.exponent + static_cast<int>(d.digits.size()) - 1;
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+',
                std::abs(power));
  return text + exponent;
}

}  // namespace

std::string IntegerText(std::int32_t value) {
  std::string digits =
      std::to_string(std::abs(static_cast<std::int64_t>(value)));
  return (value < 0 ? "-" : " ") + digits + " ";
}

std::string RealText(float value) {
  if (!std::isfinite(value)) return std::signbit(value) ? "-inf " : " inf ";
  Decimal d = RoundToSeven(value);
  int count = static_cast<int>(d.digits.size());
  bool fixed = std::abs(d.exponent) <= kSignificantDigits &&
               count + d.exponent <= kSignificantDigits;
  std::string sign = std::signbit(value) && d.digits != "0" ? "-" : " ";
  return sign + (fixed ? FixedForm(d) : ExponentForm(d)) + " ";
}

}  // namespace console
