// The clocks of this machine, behind the console's clock seam.
#pragma once

#include "console/clock.h"

namespace terminal {

console::Clock& SystemClock();

}  // namespace terminal
