// The console operations and the two ends of the program.
#include "console/console.h"

#include <regex>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_console.h"

namespace console {
namespace {

using testing_fakes::FakeConsole;
using testing_fakes::RunUntilEnd;

TEST(ProgramEnd, ReportLineNamesMessageModuleAndAddress) {
  struct Case {
    int number;
    Module module;
    unsigned line;
    const char* want;
  } kCases[] = {
      {53, Module::Main, 52,
       "File not found in module QUILLORY at address 0001:0034"},
      {5, Module::Support, 300,
       "Illegal function call in module SUPPORT  at address 0002:012C"},
      {62, Module::Main, 0xABCDE,
       "Input past end of file in module QUILLORY at address 0001:BCDE"},
      {3, Module::Support, 9,
       "Unprintable error in module SUPPORT  at address 0002:0009"},
  };
  for (const Case& c : kCases) {
    ProgramEnd end{.errorNumber = c.number,
                   .where = {.module = c.module, .line = c.line}};
    EXPECT_EQ(ReportText(end), c.want);
    EXPECT_EQ(ExitStatus(end), 1);
  }
  EXPECT_EQ(ExitStatus(ProgramEnd{}), 0);
}

// The last row checks the fallback text, which a number without a message of its own gets.
TEST(ProgramEnd, EveryMessage) {
  struct {
    int number;
    const char* message;
  } kCases[] = {
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {62, "Input past end of file"},
      {64, "Bad file name"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {72, "Disk-media error"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {0, "Unprintable error"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(ErrorMessage(c.number), c.message) << c.number;
}

TEST(ProgramEnd, FatalErrorNamesTheCallersLine) {
  // The expected line is counted back from the check below, so a line added between the two breaks
  // the test. The address is matched as a pattern because it changes whenever this code moves
  // within the file.
  ProgramEnd end = RunUntilEnd([] { FatalError(kOverflow); });
  EXPECT_EQ(end.errorNumber, kOverflow);
  EXPECT_EQ(end.where.line, __LINE__ - 2);
  EXPECT_TRUE(std::regex_match(
      ReportText(end),
      std::regex("Overflow in module QUILLORY at address 0001:[0-9A-F]{4}")));
}

TEST(ProgramEnd, DiagnosticLine) {
  ProgramEnd failed{
      .errorNumber = kInputPastEndOfFile,
      .where = {.module = Module::Main, .line = 10},
      .detail = {.place = "vocab/spanish.dat:7:1", .what = "term 4"}};
  EXPECT_EQ(
      DiagnosticLine(failed),
      "quillory: vocab/spanish.dat:7:1: Input past end of file: term 4\n");
  // Without a detail there is no diagnostic line, even though the error number is still set.
  failed.detail = {};
  EXPECT_EQ(DiagnosticLine(failed), "");
  EXPECT_EQ(DiagnosticLine(ProgramEnd{}), "");
  ProgramEnd detailed = RunUntilEnd([] {
    // The location has to be passed by hand here, because the detail comes after it in the
    // argument list. The check below counts back to this line.
    FatalError(kFileNotFound, std::source_location::current(),
               {.place = "DATLOC.DAT", .what = "there is none"});
  });
  EXPECT_EQ(detailed.where.line, __LINE__ - 3);
  EXPECT_EQ(DiagnosticLine(detailed),
            "quillory: DATLOC.DAT: File not found: there is none\n");
}

// The bell of byte 7 goes out after the whole text that holds it has been
// shown, and never into the stream.
TEST(Console, BellFollowsItsText) {
  // Copies the stream at the moment of each bell, so the test can tell what was already shown by
  // then.
  struct BellBackend : testing_fakes::FakeBackend {
    std::vector<std::string> streamAtBells;
    void Bell() override { streamAtBells.push_back(stream); }
  };
  FakeConsole fake;
  BellBackend backend;
  fake.console.backend = &backend;
  PrintText("one ");
  // Both copies hold the whole line with its line end, because Print counts the bell bytes and
  // rings after the text and the line end are out.
  PrintLine("ring\a the\a bell");
  PrintText("after");
  // "after" holds no bell byte, so it stays in the stream record until this call shows it.
  Refresh();
  EXPECT_EQ(backend.stream, "one ring the bell\r\nafter");
  EXPECT_EQ(backend.streamAtBells,
            std::vector<std::string>(2, "one ring the bell\r\n"));
}

TEST(Console, SetColoursRejectsOutOfRangeColours) {
  FakeConsole fake;
  struct {
    int foreground;
    int background;
    bool fails;
  } kCases[] = {{31, 15, false}, {0, 0, false}, {32, 0, true},
                {0, 16, true},   {-1, 0, true}, {7, -1, true}};
  for (const auto& c : kCases) {
    if (c.fails) {
      EXPECT_EQ(RunUntilEnd([&] {
                  SetColours(c.foreground, c.background);
                }).errorNumber,
                kIllegalFunctionCall);
    } else {
      SetColours(c.foreground, c.background);
      EXPECT_EQ(fake.console.screen.foreground, c.foreground);
    }
  }
}

TEST(Console, PrintsNumbersWithTheFitRule) {
  FakeConsole fake;
  PrintText("You defined");
  PrintInteger(12, false);
  PrintLine("terms.");
  // The number prints as " 5 ", a blank on either side. From column 78 it fills 78 to 80 and just
  // fits, leaving the cursor at 81 without a new row.
  fake.console.screen.cursorColumn = 78;
  PrintInteger(5, false);
  EXPECT_EQ(fake.console.screen.cursorColumn, 81);
  // From column 79 the same three characters would need column 81, so the number moves whole to
  // the next row.
  fake.console.screen.cursorColumn = 79;
  PrintInteger(5, true);
  PrintText("You defined");
  PrintReal(75.0f);
  PrintText("percent correctly.");
  EXPECT_EQ(fake.Text(),
            "You defined 12 terms.\n"
            "                                                                  "
            "            5\n"
            " 5\n"
            "You defined 75 percent correctly.\n");
}

TEST(Console, ReportOnStreamsHasNoPromptAndNoWait) {
  FakeConsole fake;
  PrintText("abc");
  fake.Type("x");
  // ShowEnd ends the unfinished "abc" line before the report. The typed key is still queued
  // afterwards, which shows that no key was read.
  int status =
      ShowEnd(ProgramEnd{.errorNumber = kFileNotFound,
                         .where = {.module = Module::Main, .line = 0x34}});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(
      fake.backend.stream,
      "abc\r\nFile not found in module QUILLORY at address 0001:0034\r\n");
  EXPECT_EQ(fake.backend.keys.size(), 1u);
  EXPECT_TRUE(fake.backend.restored);
}

TEST(Console, ReportOnTheTerminalWaitsForOneKeyAfterDiscardingTypeAhead) {
  FakeConsole fake;
  fake.backend.bothTerminal = true;
  PrintLine("abc");  // the cursor at the start of an empty row: it stays blank
  fake.Type("k");
  std::int64_t before = fake.clock.monotonic;
  // The wait reads the backend directly and stops on any status but None, so end of input finishes
  // it too instead of ending the program a second time.
  EXPECT_EQ(ShowEnd(ProgramEnd{.errorNumber = kOverflow,
                               .where = {.module = Module::Main, .line = 1}}),
            1);
  EXPECT_EQ(fake.backend.screensAtKeys.at(0),
            "abc\n"
            "\n"
            "Overflow in module QUILLORY at address 0001:0001\n"
            "\n"
            "Hit any key to return to system\n");
  EXPECT_EQ(fake.backend.discards, 1);
  EXPECT_GT(fake.clock.monotonic, before);  // the short pause came first
  EXPECT_TRUE(fake.backend.keys.empty());
  // The blank row is 2, the report 3, another blank 4 and the prompt 5; the line end after the key
  // moves the cursor to row 6.
  EXPECT_EQ(fake.console.screen.cursorRow, 6);
  EXPECT_EQ(fake.console.screen.cursorColumn, 1);
  EXPECT_TRUE(fake.backend.restored);
}

TEST(Console, NormalEndPrintsNothing) {
  FakeConsole fake;
  PrintText("last");
  // Error number 0 skips the report and its line ends, but ShowEnd still shows the pending text
  // before it restores the terminal.
  EXPECT_EQ(ShowEnd(RunUntilEnd([] { EndProgram(); })), 0);
  EXPECT_EQ(fake.backend.stream, "last");
  EXPECT_TRUE(fake.backend.restored);
}

TEST(Console, PollKeyNeverWaitsAndEndOfInputEndsNormally) {
  FakeConsole fake;
  EXPECT_EQ(PollKey(), "");
  fake.Type("y");
  EXPECT_EQ(PollKey(), "y");
  // The one key has been taken, so the wait meets the end of input, which ReadKey turns into a
  // normal end with error number 0.
  EXPECT_EQ(RunUntilEnd([] { WaitForKey(); }).errorNumber, 0);
}

}  // namespace
}  // namespace console
