// The console operations on the installed console.
#include "console/console.h"

#include <algorithm>
#include <cassert>

#include "console/number_text.h"
#include "console/tones.h"

namespace console {
namespace {

constexpr std::int64_t kReportPauseNanos = 300'000'000;

Console* installed = nullptr;

// Puts the model on the output with the stream bytes printed since the last
// time.
void Show(Console& c) {
  c.backend->Show(c.screen, c.stream.bytes);
  c.stream.bytes.clear();
}

KeyRead ReadKey(int timeoutMs) {
  Console& c = Current();
  Show(c);
  KeyRead read = c.backend->ReadKey(timeoutMs);
  if (read.status == KeyStatus::EndOfInput) EndProgram();
  return read;
}

// Byte 7 in a text is a beep each, once the text has been printed. A bell
// that goes to the terminal must come after the text before it on the
// output too, so the text is shown first.
void Print(std::string_view text, bool endLine,
           text::TextEncoding encoding = text::TextEncoding::CodePage437) {
  Console& c = Current();
  ScreenPrint(c.screen, text, c.stream, encoding);
  if (endLine) ScreenEndLine(c.screen, c.stream);
  auto beeps = std::count(text.begin(), text.end(), '\a');
  if (beeps == 0) return;
  Show(c);
  for (; beeps > 0; --beeps) RingBeep();
}

// The report is plain text from the cursor: no fit rule, no colours.
void PutPlainLine(Console& c, std::string_view text) {
  for (char ch : text) {
    ScreenPutGlyph(c.screen, static_cast<std::uint8_t>(ch), c.stream);
  }
}

void WaitForKeyAfterReport(Console& c) {
  ScreenEndLine(c.screen, c.stream);
  PutPlainLine(c, "Hit any key to return to system");
  Show(c);
  // A short pause, so keys typed just before the failure do not end it.
  c.clock->SleepUntil(c.clock->MonotonicNanos() + kReportPauseNanos);
  c.backend->DiscardTypeAhead();
  while (c.backend->ReadKey(-1).status == KeyStatus::None) {
  }
  ScreenEndLine(c.screen, c.stream);
}

}  // namespace

void Install(Console* console) { installed = console; }

Console& Current() {
  assert(installed != nullptr);
  return *installed;
}

void ClearScreen() { ScreenClear(Current().screen); }

void SetColours(int foreground, int background, std::source_location where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    FatalError(kIllegalFunctionCall, where);
  }
  Current().screen.foreground = foreground;
  Current().screen.background = background;
}

void TabTo(std::int16_t column) {
  Console& c = Current();
  ScreenTabTo(c.screen, column, c.stream);
}

void PrintText(std::string_view text, text::TextEncoding encoding) {
  Print(text, false, encoding);
}

void PrintLine(std::string_view text, text::TextEncoding encoding) {
  Print(text, true, encoding);
}

void PrintInteger(std::int32_t value, bool endLine) {
  Print(IntegerText(value), endLine);
}

void PrintReal(float value) { Print(RealText(value), false); }

std::string PollKey() { return ReadKey(0).key; }

std::string WaitForKey() {
  for (;;) {
    KeyRead read = ReadKey(-1);
    if (read.status == KeyStatus::Key) return read.key;
  }
}

void Refresh() { Show(Current()); }

int ShowEnd(const ProgramEnd& end) {
  Console& c = Current();
  StopAllTones();
  if (end.errorNumber != 0) {
    ScreenEndLine(c.screen, c.stream);
    PutPlainLine(c, ReportText(end));
    ScreenEndLine(c.screen, c.stream);
    if (c.backend->BothTerminal()) WaitForKeyAfterReport(c);
  }
  Show(c);
  c.backend->Restore();
  return ExitStatus(end);
}

}  // namespace console
