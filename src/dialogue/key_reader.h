// The one way the program reads the keyboard.
#pragma once

#include <string>

namespace dialogue {

// Waits for a key and returns its text with every byte a..z upper-cased.
std::string WaitKey();

}  // namespace dialogue
