// WaitKey: a blocking read, so that a program waiting for a key uses no CPU.
#include "control/key_reader.h"

#include "console/console.h"

namespace control {

std::string WaitKey() {
  std::string key = console::WaitForKey();
  // Every byte, the second byte of an extended key too.
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return key;
}

}  // namespace control
