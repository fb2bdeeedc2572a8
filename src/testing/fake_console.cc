// The shared fakes.
#include "testing/fake_console.h"

#include <gtest/gtest.h>

namespace testing_fakes {

void FakeBackend::Show(const console::Screen& screen,
                       std::string_view streamBytes) {
  stream += streamBytes;
  lastShown = &screen;
}

console::KeyRead FakeBackend::ReadKey(int timeoutMs) {
  // A poll (timeout 0) records nothing, so both lists gain an entry at each waiting read, even one
  // that finds no key. The texts are made now from the screen Show was last given, so that screen
  // must still exist.
  if (lastShown != nullptr && timeoutMs != 0) {
    screensAtKeys.push_back(console::ScreenText(*lastShown));
    coloursAtKeys.push_back(console::ColourText(*lastShown));
  }
  // A poll without keys returns a default KeyRead; a waiting read reports EndOfInput, so a script
  // that runs out cannot hang the test.
  if (keys.empty()) {
    if (timeoutMs == 0) return {};
    return {.status = console::KeyStatus::EndOfInput, .key = {}};
  }
  console::KeyRead read{.status = console::KeyStatus::Key, .key = keys.front()};
  keys.pop_front();
  return read;
}

FakeConsole::FakeConsole() {
  console.backend = &backend;
  console.clock = &clock;
  console::Install(&console);
}

// The body runs before the members are destroyed, so the installed pointer is gone before
// `console` is.
FakeConsole::~FakeConsole() { console::Install(nullptr); }

void FakeConsole::Type(std::string_view bytes) {
  for (char c : bytes) backend.keys.push_back(std::string(1, c));
}

void FakeConsole::Press(std::string key) {
  backend.keys.push_back(std::move(key));
}

std::string FakeConsole::Text() const {
  return console::ScreenText(console.screen);
}

std::string FakeConsole::Colours() const {
  return console::ColourText(console.screen);
}

console::ProgramEnd RunUntilEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const console::ProgramEnd& end) {
    return end;
  }
  // ADD_FAILURE does not stop the test, so the caller still gets a default ProgramEnd.
  ADD_FAILURE() << "the program did not end";
  return {};
}

// The count of 1 keeps the zero byte; a plain "\0" literal would convert to an empty string.
std::string ExtendedKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

}  // namespace testing_fakes
