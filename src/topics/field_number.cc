// Integer fields: the forms a number may take and how each becomes 16 bits.
#include "topics/field_number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace topics {
namespace {

constexpr std::int64_t kSaturated = std::int64_t{1}
                                    << 40;  // beyond every range checked

bool InRange16(std::int64_t value) {
  return value >= INT16_MIN && value <= INT16_MAX;
}
bool InRange32(std::int64_t value) {
  return value >= INT32_MIN && value <= INT32_MAX;
}

IntegerValue Failed(int errorNumber) { return {.errorNumber = errorNumber}; }

IntegerValue Narrow(std::int64_t value) {
  if (!InRange16(value)) return Failed(console::kOverflow);
  return {.value = static_cast<std::int16_t>(value)};
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// After "&": H for hexadecimal, O or nothing for octal, then an optional
// sign and digits, with no blank skipped. The digits make a 32-bit pattern;
// one that fits 16 bits unsigned is a 16-bit pattern, unless an "&" mark
// asks to keep the 32-bit value.
IntegerValue RadixValue(std::string_view s, std::size_t i) {
  int radix = 8;
  if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
    ++i;
  }
  bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::uint64_t digits = 0;
  for (; i < s.size() && DigitValue(s[i]) < radix; ++i) {
    digits = digits * radix + DigitValue(s[i]);
    if (digits > 0xFFFFFFFFu) return Failed(console::kOverflow);
  }
  std::int64_t value =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(digits));
  if (negative) value = -value;
  char mark = i < s.size() ? s[i] : 0;
  if (mark != '&' && value >= 0 && value <= 0xFFFF) {
    return {.value =
                static_cast<std::int16_t>(static_cast<std::uint16_t>(value))};
  }
  if (mark == '%' && !InRange16(value)) return Failed(console::kTypeMismatch);
  return Narrow(value);
}

// A decimal number as written; blanks, TABs, LFs and CRs between its
// characters do not count.
struct Decimal {
  bool negative = false;
  std::string whole;
  std::string fraction;
  bool point = false;
  bool exponent = false;
  bool exponentNegative = false;
  std::string exponentDigits;
  std::size_t end = 0;  // just past its last character
};

bool IsIgnored(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a scan of a decimal number stands.
struct DecimalCursor {
  std::string_view s;
  std::size_t next = 0;   // the first character not yet looked at
  std::size_t taken = 0;  // the character taken last
  std::size_t end = 0;    // just past it
};

// Takes the next character that counts if it is one of `set`.
bool TakeOneOf(DecimalCursor& at, std::string_view set) {
  std::size_t i = at.next;
  while (i < at.s.size() && IsIgnored(at.s[i])) ++i;
  if (i >= at.s.size() || set.find(at.s[i]) == std::string_view::npos)
    return false;
  at.taken = i;
  at.next = at.end = i + 1;
  return true;
}

void TakeDigits(DecimalCursor& at, std::string& digits) {
  while (TakeOneOf(at, "0123456789")) digits += at.s[at.taken];
}

// Sign, digits, point and digits, then an exponent only after a digit.
Decimal ScanDecimal(std::string_view s) {
  DecimalCursor at{.s = s};
  Decimal d;
  if (TakeOneOf(at, "+-")) d.negative = s[at.taken] == '-';
  TakeDigits(at, d.whole);
  if (TakeOneOf(at, ".")) {
    d.point = true;
    TakeDigits(at, d.fraction);
  }
  if ((!d.whole.empty() || !d.fraction.empty()) && TakeOneOf(at, "EeDd")) {
    d.exponent = true;
    if (TakeOneOf(at, "+-")) d.exponentNegative = s[at.taken] == '-';
    TakeDigits(at, d.exponentDigits);
  }
  d.end = at.end;
  return d;
}

std::int64_t WholeValue(const Decimal& d) {
  std::int64_t value = 0;
  for (char c : d.whole) value = std::min(value * 10 + (c - '0'), kSaturated);
  return d.negative ? -value : value;
}

// Rounded to the nearest integer, halfway to even.
IntegerValue RoundedValue(const Decimal& d) {
  std::string text = d.negative ? "-" : "";
  text += d.whole.empty() ? "0" : d.whole;
  text += "." + d.fraction + "e" + (d.exponentNegative ? "-" : "");
  text += d.exponentDigits.empty() ? "0" : d.exponentDigits;
  double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value)) return Failed(console::kOverflow);
  double rounded = std::nearbyint(value);
  if (rounded < INT16_MIN || rounded > INT16_MAX) {
    return Failed(console::kOverflow);
  }
  return {.value = static_cast<std::int16_t>(rounded)};
}

IntegerValue DecimalValue(std::string_view s) {
  Decimal d = ScanDecimal(s);
  if (d.whole.empty() && d.fraction.empty()) return {};
  bool wholeForm = !d.point && !d.exponent;
  std::int64_t whole = WholeValue(d);
  char mark = d.end < s.size() ? s[d.end] : 0;
  if (mark == '%' && !(wholeForm && InRange16(whole))) {
    return Failed(console::kTypeMismatch);
  }
  if (mark == '&' && !(wholeForm && InRange32(whole))) {
    return Failed(console::kTypeMismatch);
  }
  if (wholeForm) return Narrow(whole);
  return RoundedValue(d);
}

}  // namespace

IntegerValue IntegerFieldValue(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start);
  if (bytes.front() == '&') return RadixValue(bytes, 1);
  return DecimalValue(bytes);
}

}  // namespace topics
