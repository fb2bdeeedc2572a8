// Error messages, module names and the report line of a fatal end.
#include "console/program_end.h"

#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace console {
namespace {

struct ErrorRow {
  int number;
  const char* message;
};

// ErrorMessage searches this table from the top and takes the first match, so the order of the
// rows is free. A number without a row gets the fallback text there.
constexpr ErrorRow kErrors[] = {
    {.number = kIllegalFunctionCall, .message = "Illegal function call"},
    {.number = kOverflow, .message = "Overflow"},
    {.number = kOutOfMemory, .message = "Out of memory"},
    {.number = kSubscriptOutOfRange, .message = "Subscript out of range"},
    {.number = kTypeMismatch, .message = "Type mismatch"},
    {.number = kOutOfStringSpace, .message = "Out of string space"},
    {.number = kBadFileNameOrNumber, .message = "Bad file name or number"},
    {.number = kFileNotFound, .message = "File not found"},
    {.number = kDeviceIoError, .message = "Device I/O error"},
    {.number = kInputPastEndOfFile, .message = "Input past end of file"},
    {.number = kBadFileName, .message = "Bad file name"},
    {.number = kDeviceUnavailable, .message = "Device unavailable"},
    {.number = kPermissionDenied, .message = "Permission denied"},
    {.number = kDiskNotReady, .message = "Disk not ready"},
    {.number = kDiskMediaError, .message = "Disk-media error"},
    {.number = kPathFileAccessError, .message = "Path/File access error"},
    {.number = kPathNotFound, .message = "Path not found"},
};

struct ModuleName {
  const char* name;  // exactly eight characters
  int segment;
};

// ReportText indexes this table with the numeric value of Module, so the rows must keep the enum's
// order, and a new enumerator needs a row of its own.
constexpr ModuleName kModuleNames[] = {
    {.name = "QUILLORY", .segment = 1},  // Module::Main
    {.name = "SUPPORT ", .segment = 2},  // Module::Support
};

// The file names that SupportModuleFile declarations have given, as the
// compiler spells them; filled before main runs.
std::vector<std::string_view>& SupportFiles() {
  // A local static is built on the first call, so the namespace-scope declarations of other files
  // can add to it in whatever order their initialisers run.
  static std::vector<std::string_view> files;
  return files;
}

}  // namespace

// The default argument is evaluated where the object is declared, so the name kept is that file's.
// Only a view of it is stored.
SupportModuleFile::SupportModuleFile(std::source_location here) {
  SupportFiles().push_back(here.file_name());
}

Place PlaceOf(const std::source_location& where) {
  Module module = Module::Main;
  for (std::string_view file : SupportFiles()) {
    // This compares the text, not the pointers. The spelling must match exactly, and a file that
    // never registered stays in Main.
    if (file == where.file_name()) module = Module::Support;
  }
  return Place{.module = module, .line = where.line()};
}

void FatalError(int errorNumber, std::source_location where) {
  throw ProgramEnd{.errorNumber = errorNumber, .where = PlaceOf(where)};
}

void FatalError(int errorNumber, std::source_location where,
                Diagnostic detail) {
  throw ProgramEnd{.errorNumber = errorNumber,
                   .where = PlaceOf(where),
                   .detail = std::move(detail)};
}

// The default ProgramEnd carries errorNumber 0, which ExitStatus turns into status 0 and
// DiagnosticLine into the empty text.
void EndProgram() { throw ProgramEnd{}; }

std::string ErrorMessage(int errorNumber) {
  for (const ErrorRow& row : kErrors) {
    if (row.number == errorNumber) return row.message;
  }
  return "Unprintable error";
}

std::string ReportText(const ProgramEnd& end) {
  const ModuleName& module = kModuleNames[static_cast<int>(end.where.module)];
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", module.segment,
                end.where.line & 0xFFFFu);
  return ErrorMessage(end.errorNumber) + " in module " + module.name +
         " at address " + address;
}

std::string DiagnosticLine(const ProgramEnd& end) {
  // The place alone decides whether there is a line: a detail with only its what set yields
  // nothing.
  if (end.errorNumber == 0 || end.detail.place.empty()) return {};
  return "quillory: " + end.detail.place + ": " +
         ErrorMessage(end.errorNumber) + ": " + end.detail.what + "\n";
}

int ExitStatus(const ProgramEnd& end) { return end.errorNumber == 0 ? 0 : 1; }

}  // namespace console
