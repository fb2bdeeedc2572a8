// The program's top level: one reviewing pass per turn of the loop.
#pragma once

namespace control {

// Runs passes until the user quits; the program ends from inside it.
[[noreturn]] void MainLoop();

}  // namespace control
