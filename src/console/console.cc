// The console operations on the installed console.
#include "console/console.h"

#include <cassert>

#include "console/number_text.h"
#include "console/speaker.h"

namespace console {
namespace {

constexpr std::int64_t kReportPauseNanos = 300'000'000;

Console* installed = nullptr;

// Hands the beeps printed so far to the speaker.
void TakeBeeps() {
  Console& c = Current();
  while (c.screen.beeps > 0) {
    --c.screen.beeps;
    RingBeep();
  }
}

KeyRead ReadKey(int timeoutMs) {
  Console& c = Current();
  c.backend->Show(c.screen);
  KeyRead read = c.backend->ReadKey(timeoutMs);
  if (read.status == KeyStatus::EndOfInput) EndProgram();
  return read;
}

}  // namespace

void Install(Console* console) { installed = console; }

Console& Current() {
  assert(installed != nullptr);
  return *installed;
}

void ClearScreen() { console::ClearScreen(Current().screen); }

void SetColours(int foreground, int background, Place where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    FatalError(kIllegalFunctionCall, where);
  }
  Current().screen.foreground = foreground;
  Current().screen.background = background;
}

void TabTo(std::int16_t column) { console::TabTo(Current().screen, column); }

void PrintText(std::string_view text) {
  console::PrintText(Current().screen, text);
  TakeBeeps();
}

void PrintLine(std::string_view text) {
  console::PrintLine(Current().screen, text);
  TakeBeeps();
}

void PrintInteger(std::int16_t value, bool endLine) {
  console::PrintText(Current().screen, IntegerText(value));
  if (endLine) EndLine(Current().screen);
}

void PrintReal(float value) {
  console::PrintText(Current().screen, RealText(value));
}

std::string PollKey() { return ReadKey(0).key; }

std::string WaitForKey() {
  for (;;) {
    KeyRead read = ReadKey(-1);
    if (read.status == KeyStatus::Key) return read.key;
  }
}

void Refresh() {
  Console& c = Current();
  c.backend->Show(c.screen);
}

int ShowEnd(const ProgramEnd& end) {
  Console& c = Current();
  StopAllTones();
  if (end.errorNumber != 0) {
    // The report is plain text from the cursor: no fit rule, no colours.
    EndLine(c.screen);
    for (char ch : ReportText(end))
      WriteGlyph(c.screen, static_cast<std::uint8_t>(ch));
    EndLine(c.screen);
    if (c.backend->BothTerminal()) {
      EndLine(c.screen);
      for (char ch : std::string_view("Hit any key to return to system")) {
        WriteGlyph(c.screen, static_cast<std::uint8_t>(ch));
      }
      c.backend->Show(c.screen);
      // A short pause, so keys typed just before the failure do not end it.
      c.clock->SleepUntil(c.clock->MonotonicNanos() + kReportPauseNanos);
      c.backend->DiscardTypeAhead();
      while (c.backend->ReadKey(-1).status == KeyStatus::None) {
      }
      EndLine(c.screen);
    }
  }
  c.backend->Show(c.screen);
  c.backend->Restore();
  return ExitStatus(end);
}

}  // namespace console
