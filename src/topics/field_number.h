// The value of an integer field: decimal with sign, point and exponent,
// hexadecimal and octal after "&", and the type marks % & ! #.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/program_end.h"

namespace topics {

// The 16-bit value of a field's collected bytes, or the error they give:
// "Overflow" or "Type mismatch". A field with no number in it is 0.
struct IntegerValue {
  std::int16_t value = 0;
  int errorNumber = 0;
};
IntegerValue IntegerFieldValue(std::string_view bytes);

}  // namespace topics
