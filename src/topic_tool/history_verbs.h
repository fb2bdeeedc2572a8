// The verbs of the history of answers: history on|off|show, and the cards
// and figures read from it, missed, due and stats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "topic_tool/arguments.h"
#include "topic_tool/files/diagnostics.h"

namespace topic_tool {

inline constexpr OptionRule kHistoryOptions[] = {{.name = "--quiet"}};
inline constexpr OptionRule kMissedOptions[] = {
    {.name = "--since", .takesValue = true},
    {.name = "--format", .takesValue = true},
};
inline constexpr OptionRule kDueOptions[] = {
    {.name = "--limit", .takesValue = true},
    {.name = "--format", .takesValue = true},
};
inline constexpr OptionRule kStatsOptions[] = {
    {.name = "--format", .takesValue = true},
};

struct MemoryOptions {
  std::vector<std::string> topics;  // names or file names; none: all
  std::optional<int> sinceDays;     // missed: the window; none: last pass
  int limit = 50;                   // due
  bool tsv = false;                 // tab-separated rows, not text
  std::int32_t today = 0;           // days since 1970-01-01, local
  std::string history;              // the history file's path
};

// Each works in the current folder on the history at options.history.
Exit Missed(const MemoryOptions& options, std::FILE* out, std::FILE* err);
Exit Due(const MemoryOptions& options, std::FILE* out, std::FILE* err);
Exit Stats(const MemoryOptions& options, std::FILE* out, std::FILE* err);

// The command lines, for the verb table.
Exit RunHistoryVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                    std::string* usageError);
Exit RunMissedVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                   std::string* usageError);
Exit RunDueVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                std::string* usageError);
Exit RunStatsVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                  std::string* usageError);

}  // namespace topic_tool
