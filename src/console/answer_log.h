// The seam to the history of answers: where the review hands each row it
// records, when the user keeps a history. The program never opens the file
// itself; the machine's side does, and only when a history is enabled.
#pragma once

#include <string>
#include <string_view>

namespace console {

// The first line of a history file, which names the fields of its rows;
// both the program, which starts the file, and the tool, which reads it,
// spell it from here.
inline constexpr std::string_view kHistoryHeader =
    "time\tfolder\ttopic\tterm\ttries\tseconds\tdefinition\n";

class AnswerLog {
 public:
  virtual ~AnswerLog() = default;
  // The folder the topic list is read from, as the rows name it.
  virtual const std::string& Folder() const = 0;
  // Appends one whole row. A failure is kept for the end of the program and
  // never stops or slows the drill.
  virtual void Append(std::string_view row) = 0;
};

// The log rows go to; null (the default) keeps no history at all.
void InstallAnswerLog(AnswerLog* log);
AnswerLog* CurrentAnswerLog();

}  // namespace console
