// The seam between the console model and what shows it: a real terminal, a
// byte stream, or memory in tests.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

enum class KeyStatus { Key, None, EndOfInput };

struct KeyRead {
  KeyStatus status = KeyStatus::None;
  std::string key;  // a key text: one byte, or 0 and a scan code
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Puts the model on the output; `streamBytes` is the stream form of what
  // was printed since the last show.
  virtual void Show(const Screen& screen, std::string_view streamBytes) = 0;
  // The next key; waits up to timeoutMs, or for ever when it is negative.
  virtual KeyRead ReadKey(int timeoutMs) = 0;
  // True when both standard input and standard output are the terminal.
  virtual bool BothTerminal() = 0;
  // Drops every key typed so far.
  virtual void DiscardTypeAhead() = 0;
  // The terminal's bell, for a beep when no sound device is open; nothing
  // when the output is not a terminal. The console shows what was printed
  // before it first.
  virtual void Bell() = 0;
  // Gives the terminal back as it was; the last screen stays visible.
  virtual void Restore() = 0;
};

}  // namespace console
