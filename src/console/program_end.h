// The program's two ends: the fatal error report and the normal end.
// Both unwind to main as a ProgramEnd, so destructors run and tests can catch
// it.
#pragma once

#include <string>

namespace console {

// The place of the statement that made a failing call. Services take it as
// a defaulted last argument, so it names their caller's line.
// (Defaults on the constructor, not on the members: only these are taken
// where the call stands.)
struct Place {
  constexpr Place(const char* file = __builtin_FILE(),
                  int line = __builtin_LINE())
      : file(file), line(line) {}
  const char* file;
  int line;
};

// Error numbers the program reports.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

// The one exception type. errorNumber 0 is the normal end.
struct ProgramEnd {
  int errorNumber = 0;
  Place where;
};

// Reports errorNumber as failing at `where` and ends the program.
[[noreturn]] void FatalError(int errorNumber, Place where = Place());

// The normal end: exit status 0, nothing printed.
[[noreturn]] void EndProgram();

// The message of an error number; "Unprintable error" for an unknown one.
std::string ErrorMessage(int errorNumber);

// "<message> in module <8 chars> at address SSSS:OOOO", without line ends.
std::string ReportText(const ProgramEnd& end);

// The exit status of an end: 0 for the normal end, 1 for every failure.
int ExitStatus(const ProgramEnd& end);

}  // namespace console
