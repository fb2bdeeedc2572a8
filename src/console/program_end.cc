// Error messages, module names and the report line of a fatal end.
#include "console/program_end.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace console {
namespace {

struct ErrorRow {
  int number;
  const char* message;
};

constexpr ErrorRow kErrors[] = {
    {.number = 5, .message = "Illegal function call"},
    {.number = 6, .message = "Overflow"},
    {.number = 7, .message = "Out of memory"},
    {.number = 9, .message = "Subscript out of range"},
    {.number = 13, .message = "Type mismatch"},
    {.number = 14, .message = "Out of string space"},
    {.number = 52, .message = "Bad file name or number"},
    {.number = 53, .message = "File not found"},
    {.number = 57, .message = "Device I/O error"},
    {.number = 62, .message = "Input past end of file"},
    {.number = 64, .message = "Bad file name"},
    {.number = 68, .message = "Device unavailable"},
    {.number = 70, .message = "Permission denied"},
    {.number = 71, .message = "Disk not ready"},
    {.number = 72, .message = "Disk-media error"},
    {.number = 75, .message = "Path/File access error"},
    {.number = 76, .message = "Path not found"},
};

// The question screen, its wrapping, the random draws and the key reader form
// the support module; everything else is the main module.
constexpr std::string_view kSupportFiles[] = {
    "review/question_screen.cc",
    "review/choice_wrap.cc",
    "review/random_draw.cc",
    "control/key_reader.cc",
};

struct Module {
  const char* name;  // exactly eight characters
  int segment;
};

constexpr Module kMainModule = {.name = "QUILLORY", .segment = 1};
constexpr Module kSupportModule = {.name = "SUPPORT ", .segment = 2};

Module ModuleOf(const char* file) {
  std::string_view path = file ? file : "";
  for (std::string_view support : kSupportFiles) {
    if (path.size() >= support.size() &&
        path.substr(path.size() - support.size()) == support) {
      return kSupportModule;
    }
  }
  return kMainModule;
}

}  // namespace

void FatalError(int errorNumber, Place where) {
  throw ProgramEnd{.errorNumber = errorNumber, .where = where};
}

void EndProgram() { throw ProgramEnd{}; }

std::string ErrorMessage(int errorNumber) {
  for (const ErrorRow& row : kErrors) {
    if (row.number == errorNumber) return row.message;
  }
  return "Unprintable error";
}

std::string ReportText(const ProgramEnd& end) {
  Module module = ModuleOf(end.where.file);
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", module.segment,
                static_cast<unsigned>(end.where.line) & 0xFFFFu);
  return ErrorMessage(end.errorNumber) + " in module " + module.name +
         " at address " + address;
}

int ExitStatus(const ProgramEnd& end) { return end.errorNumber == 0 ? 0 : 1; }

}  // namespace console
