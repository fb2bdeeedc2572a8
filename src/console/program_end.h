// The program's two ends: the fatal error report and the normal end.
// Both unwind to main as a ProgramEnd, so destructors run and tests can catch
// it.
#pragma once

#include <source_location>
#include <string>

namespace console {

// The two modules a report can name: the main one, and the support module
// that holds the question screen, its wrapping, the random draws and the key
// reader.
enum class Module { Main, Support };

// Where a failing statement stands: its file's module and its line, which
// is its address within the module.
struct Place {
  Module module = Module::Main;
  unsigned line = 0;
};

// The files of the support module each declare so at namespace scope:
//   const console::SupportModuleFile kSupportModule;
// Every statement of such a file then reports as the support module's, under
// whatever name the file has.
class SupportModuleFile {
 public:
  explicit SupportModuleFile(
      std::source_location here = std::source_location::current());
};

// The place of the statement at `where`.
Place PlaceOf(const std::source_location& where);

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

// What a failure in a data file tells on standard error, in the form
// compilers use, so that editors and terminals can jump to it.
struct Diagnostic {
  // "FILE:LINE:COLUMN", "FILE:LINE" or "FILE"; empty: there is no line.
  std::string place;
  // What was being read and what was expected, with any hint the bytes give.
  std::string what;
};

// The one exception type. errorNumber 0 is the normal end.
struct ProgramEnd {
  int errorNumber = 0;
  Place where;
  Diagnostic detail = {};  // set by the data files' failures
};

// Reports errorNumber as failing at `where` and ends the program. A service
// that can fail takes `where` as its own last argument, defaulted the same
// way, and hands it on: the report then names its caller's statement.
[[noreturn]] void FatalError(
    int errorNumber,
    std::source_location where = std::source_location::current());
// The same, telling `detail` on standard error after the report.
[[noreturn]] void FatalError(int errorNumber, std::source_location where,
                             Diagnostic detail);

// The normal end: exit status 0, nothing printed.
[[noreturn]] void EndProgram();

// The message of an error number; "Unprintable error" for an unknown one.
std::string ErrorMessage(int errorNumber);

// "<message> in module <8 chars> at address SSSS:OOOO", without line ends.
std::string ReportText(const ProgramEnd& end);

// "quillory: PLACE: MESSAGE: WHAT" and a line end, or the empty text when
// the end has no detail (the normal end never has one).
std::string DiagnosticLine(const ProgramEnd& end);

// The exit status of an end: 0 for the normal end, 1 for every failure.
int ExitStatus(const ProgramEnd& end);

}  // namespace console
