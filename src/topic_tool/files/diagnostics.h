// What the tool tells its user: messages in the FILE:LINE:COLUMN form that
// editors and terminals jump to, kept in order and counted by level.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace topic_tool {

// How a verb ends, which the tool's exit status tells.
enum class Exit { Done = 0, Failed = 1, Usage = 2 };

// Outcome is what came of a verb that stopped short, said without a level:
// "quillory-topic: no topic written (1 error)".
enum class Level { Error, Warning, Note, Outcome };

struct Message {
  std::string file{};  // empty for a message about the command itself
  int line = 0;        // 0 when the message is about the whole file
  int column = 0;      // 0 when only the line is known
  Level level = Level::Error;
  std::string text{};
};

struct Diagnostics {
  std::vector<Message> messages;
  int errors = 0;
  int warnings = 0;
};

void Report(Diagnostics& diagnostics, Message message);

// How many messages of each kind there were at one point, so that work
// done again can take back what it reported the first time.
struct DiagnosticsMark {
  std::size_t messages = 0;
  int errors = 0;
  int warnings = 0;
};

DiagnosticsMark MarkOf(const Diagnostics& diagnostics);
// Removes every message reported since `mark`.
void TakeBackTo(Diagnostics& diagnostics, const DiagnosticsMark& mark);

// "FILE:LINE:COLUMN: error: TEXT", leaving out the parts that are unknown;
// "quillory-topic: error: TEXT" for a message without a file, and no level
// word for an outcome.
std::string MessageLine(const Message& message);
// The same line appended to `out`, from its parts.
void AppendMessageLine(std::string& out, std::string_view file, int line,
                       int column, Level level, std::string_view text);

void PrintMessages(const Diagnostics& diagnostics, std::FILE* to);
// Prints the messages and ends the verb as failed.
Exit FailWith(const Diagnostics& diagnostics, std::FILE* to);
// Reports `message` and prints it at once, for a verb that speaks before it
// goes on: one that waits on an editor, or tells each file's failure as it
// comes.
void ReportNow(Diagnostics& diagnostics, Message message, std::FILE* to);

// "1 warning", "3 warnings".
std::string CountText(int count, const char* singular, const char* plural);

}  // namespace topic_tool
