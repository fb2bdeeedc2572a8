// The one console of the program: its screen model, the backend that shows
// it, the keyboard, the speaker and the clock. Every screen is built with
// these operations; the tones are in tones.h and the time of day in
// clock.h.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/clock.h"
#include "console/program_end.h"
#include "console/screen.h"
#include "text/text_encoding.h"

namespace console {

class ToneOutput;

struct Console {
  Screen screen;
  // The stream form of what was printed since the backend last showed it.
  StreamRecord stream;
  Backend* backend = nullptr;  // must be set before any key or show
  Clock* clock = nullptr;
  ToneOutput* speaker = nullptr;  // null (tests): tones are checked, not queued
};

// The console the operations below use; set up by main and by tests.
// REQUIRES: `console` outlives its use, or is replaced first.
void Install(Console* console);
Console& Current();

void ClearScreen();
// Fails with "Illegal function call" unless foreground is 0..31 and
// background 0..15.
void SetColours(int foreground, int background,
                std::source_location where = std::source_location::current());
void TabTo(std::int16_t column);
// A text from a data file is printed in that file's encoding; the
// program's own texts are ASCII, the same in both.
void PrintText(std::string_view text,
               text::TextEncoding encoding = text::TextEncoding::CodePage437);
void PrintLine(std::string_view text,
               text::TextEncoding encoding = text::TextEncoding::CodePage437);
// Wide enough for the review's 32-bit counts; their text has the same form.
void PrintInteger(std::int32_t value, bool endLine);
void PrintReal(float value);

// The next waiting key, or the empty text; never waits. At the end of a
// redirected standard input it ends the program normally.
std::string PollKey();
// Waits (without using the processor) for the next key and returns it.
std::string WaitForKey();

// Shows the model now, where the next wait would show it anyway.
void Refresh();

// The end of the program: stops the tones, shows the report of a failure
// (and waits for a key when both streams are the terminal), restores the
// terminal. Returns the exit status.
int ShowEnd(const ProgramEnd& end);

}  // namespace console
