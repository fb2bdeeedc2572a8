// Fakes that tests share: a backend with scripted keys that keeps what it was
// shown, a clock that tests set, and a console installed for one test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/clock.h"
#include "console/console.h"

namespace testing_fakes {

class FakeBackend : public console::Backend {
 public:
  // Keys still to be read, oldest first. When none are left, a read is the
  // end of the input, which ends the program normally.
  std::deque<std::string> keys;
  // The screen as text (and its colours) each time a key was awaited.
  std::vector<std::string> screensAtKeys;
  std::vector<std::string> coloursAtKeys;
  std::string stream;  // all stream bytes the console handed over
  bool bothTerminal = false;
  int bells = 0;
  int discards = 0;
  bool restored = false;

  void Show(const console::Screen& screen,
            std::string_view streamBytes) override;
  console::KeyRead ReadKey(int timeoutMs) override;
  bool BothTerminal() override { return bothTerminal; }
  void DiscardTypeAhead() override { ++discards; }
  void Bell() override { ++bells; }
  void Restore() override { restored = true; }

 private:
  const console::Screen* lastShown = nullptr;
};

// A clock that stands still until a test sets it or something sleeps.
class FakeClock : public console::Clock {
 public:
  console::TimeOfDay time;
  console::WallTime now;
  std::int64_t monotonic = 1'000'000'000;

  console::TimeOfDay LocalTime() override { return time; }
  console::WallTime Now() override { return now; }
  std::int64_t MonotonicNanos() override { return monotonic; }
  void SleepUntil(std::int64_t deadline) override {
    if (deadline > monotonic) monotonic = deadline;
  }
};

// A console on the fakes, installed while it lives.
class FakeConsole {
 public:
  FakeConsole();
  ~FakeConsole();

  // Queues each byte of `bytes` as a one-byte key.
  void Type(std::string_view bytes);
  // Queues one key text (for an extended key: "\0" and its scan code).
  void Press(std::string key);

  // The screen now, as text and as colours.
  std::string Text() const;
  std::string Colours() const;

  FakeBackend backend;
  FakeClock clock;
  console::Console console;
};

// Runs `body` until the program ends (FatalError or EndProgram) and returns
// how it ended. Fails the test if `body` returns.
console::ProgramEnd RunUntilEnd(const std::function<void()>& body);

// The banner's five rows as FakeConsole::Text shows them.
inline constexpr const char* kBanner =
    "               * Dorvantel *\n"
    "               * Quillory * Version 2.0 *\n"
    "                     A flash-card drill for the terminal\n"
    "\n"
    "\n";

// An extended key text: 0 and the scan code.
std::string ExtendedKey(int scanCode);

}  // namespace testing_fakes
