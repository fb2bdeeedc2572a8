// Keeping, counting and printing the tool's messages.
#include "topic_tool/files/diagnostics.h"

#include <charconv>
#include <utility>

namespace topic_tool {
namespace {

const char* LevelName(Level level) {
  switch (level) {
    case Level::Error:
      return "error";
    case Level::Warning:
      return "warning";
    case Level::Note:
      return "note";
    case Level::Outcome:
      return "";
  }
  // Reached only by a value that is none of the enumerators.
  return "error";
}

}  // namespace

void Report(Diagnostics& diagnostics, Message message) {
  // The level is read before the message is moved into the list below. Notes and outcomes are kept
  // but not counted.
  if (message.level == Level::Error) ++diagnostics.errors;
  if (message.level == Level::Warning) ++diagnostics.warnings;
  diagnostics.messages.push_back(std::move(message));
}

DiagnosticsMark MarkOf(const Diagnostics& diagnostics) {
  return {.messages = diagnostics.messages.size(),
          .errors = diagnostics.errors,
          .warnings = diagnostics.warnings};
}

// `mark` must come from these same diagnostics at an earlier point: with more messages than there
// are now, resize would add blank ones. Lines already printed stay printed.
void TakeBackTo(Diagnostics& diagnostics, const DiagnosticsMark& mark) {
  diagnostics.messages.resize(mark.messages);
  diagnostics.errors = mark.errors;
  diagnostics.warnings = mark.warnings;
}

void AppendMessageLine(std::string& out, std::string_view file, int line,
                       int column, Level level, std::string_view text) {
  out += file.empty() ? std::string_view("quillory-topic") : file;
  // Made in place: `check` prints a line for each of tens of thousands of
  // findings.
  auto number = [&out](int value) {
    // Room for any 32-bit int, at most 11 characters with its sign, so the result's error code
    // needs no look.
    char digits[16];
    auto made = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, static_cast<std::size_t>(made.ptr - digits));
  };
  if (line > 0) {
    out += ':';
    number(line);
    if (column > 0) {
      out += ':';
      number(column);
    }
  }
  out += ": ";
  if (level != Level::Outcome) {
    out += LevelName(level);
    out += ": ";
  }
  out += text;
}

std::string MessageLine(const Message& message) {
  std::string line;
  AppendMessageLine(line, message.file, message.line, message.column,
                    message.level, message.text);
  return line;
}

// Starts from the first message at each call, so one that ReportNow has already printed is printed
// again.
void PrintMessages(const Diagnostics& diagnostics, std::FILE* to) {
  for (const Message& message : diagnostics.messages) {
    std::fprintf(to, "%s\n", MessageLine(message).c_str());
  }
}

Exit FailWith(const Diagnostics& diagnostics, std::FILE* to) {
  PrintMessages(diagnostics, to);
  return Exit::Failed;
}

void ReportNow(Diagnostics& diagnostics, Message message, std::FILE* to) {
  Report(diagnostics, std::move(message));
  // Printed from the list, since `message` was moved from just above.
  std::fprintf(to, "%s\n", MessageLine(diagnostics.messages.back()).c_str());
}

// Only 1 takes the singular; 0 gives "0 warnings".
std::string CountText(int count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace topic_tool
