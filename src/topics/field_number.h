// The value of an integer field: decimal with sign, point and exponent,
// hexadecimal and octal after "&", and the type marks % & ! #.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/program_end.h"

namespace topics {

// The 16-bit value of a field's collected bytes. A field with no number in
// it is 0. Fails with "Overflow" or "Type mismatch" at `where`.
std::int16_t IntegerFieldValue(std::string_view bytes, console::Place where);

}  // namespace topics
