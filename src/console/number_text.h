// How the console spells numbers: a sign position, the digits, one blank.
#pragma once

#include <cstdint>
#include <string>

namespace console {

// " 12 ", " 0 ", "-5 ".
std::string IntegerText(std::int32_t value);

// 7 significant digits, rounded half up on the exact decimal digits, trailing
// zeros dropped; fixed form (" .5 ", " 100 ") or exponent form
// (" 1.234568E+07 ").
std::string RealText(float value);

}  // namespace console
