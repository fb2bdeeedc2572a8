// The command lines of history, missed, due and stats, and the history
// switched on, off and shown.
#include "topic_tool/history_verbs.h"

#include <charconv>
#include <filesystem>
#include <utility>

#include "history/history_log.h"
#include "topic_tool/history_context.h"
#include "topic_tool/writing/atomic_file.h"

namespace topic_tool {
namespace {

// The whole text must be a number from 1 that fits an int. "12x" fails because parsing stops
// before the end, an empty or too large one because from_chars reports an error, "0" and "-3" by
// the last test. `value` may have been changed even then, so use it only after true.
bool ParseCount(const std::string& text, int& value) {
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1;
}

// --format tsv, or text without it; false when it is neither.
bool ReadFormat(const Arguments& arguments, MemoryOptions& options,
                std::string* usageError) {
  if (!arguments.Has("--format")) return true;
  if (arguments.Value("--format") != "tsv") {
    *usageError = "--format is tsv";
    return false;
  }
  options.tsv = true;
  return true;
}

MemoryOptions OptionsOf(const Arguments& arguments) {
  MemoryOptions options;
  options.topics = arguments.operands;
  // The day is read once, so that a verb running over midnight judges all cards by the same day.
  options.today = LocalToday();
  options.history = FindHistory().path;
  return options;
}

}  // namespace

namespace {

// The one message of a verb that stops short.
Exit Failed(std::FILE* err, std::string text, Level level = Level::Error) {
  Diagnostics diagnostics;
  Report(diagnostics, {.level = level, .text = std::move(text)});
  return FailWith(diagnostics, err);
}

struct HistorySwitch {
  HistoryPlace place;
  // Printed straight after the path, so it is either empty or starts with a space.
  const char* by = "";  // how the place was named
  bool exists = false;
};

// Starts a file that holds just the header. One that exists is left as it is, since writing the
// header over it would lose its rows.
Exit HistoryOn(const HistorySwitch& history, std::FILE* out, std::FILE* err) {
  const std::string& path = history.place.path;
  if (history.exists) {
    std::fprintf(out, "quillory-topic: the history is on already: %s%s\n",
                 path.c_str(), history.by);
    return Exit::Done;
  }
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(),
                                      failed);
  PendingFile pending;
  std::string error;
  // The history is no data file of a folder: nothing of a list guards it.
  if (!WritePending(WriteGuard{}, WriteRole::TopicFile, path, kHistoryHeader,
                    pending, &error) ||
      !CommitPending(pending, &error)) {
    return Failed(err, path + " cannot be made: " + error);
  }
  std::fprintf(out,
               "quillory-topic: the history is on: quillory notes every "
               "term you answer in %s%s\n",
               path.c_str(), history.by);
  return Exit::Done;
}

Exit HistoryOff(const HistorySwitch& history, std::FILE* out, std::FILE* err) {
  const std::string& path = history.place.path;
  // Tested before existence, so a place named by the variable is refused even when no file is
  // there, and a named file is never renamed.
  if (history.place.named) {
    return Failed(err, "QUILLORY_HISTORY names " + path +
                           ": unset it to keep no history (the file "
                           "stays)");
  }
  if (!history.exists) {
    std::fprintf(out, "quillory-topic: the history is off already (%s)\n",
                 path.c_str());
    return Exit::Done;
  }
  // Months of rows are never deleted by a switch: the file goes aside,
  // under a name no other file has, and history on starts a new one.
  std::string aside = path + "." + DayText(LocalToday());
  std::error_code failed;
  // Counting starts at 2 for the second file of a day: path.DAY, then path.DAY.2, then path.DAY.3.
  // The search is needed because rename can replace a file that already has the name.
  for (int n = 2; std::filesystem::exists(aside, failed); ++n)
    aside = path + "." + DayText(LocalToday()) + "." + std::to_string(n);
  // A rename that works clears `failed`, so an error left there by exists is not taken for its
  // own.
  std::filesystem::rename(path, aside, failed);
  if (failed)
    return Failed(err, path + " cannot be put aside: " + failed.message());
  std::fprintf(out,
               "quillory-topic: the history is off: its rows are kept in %s\n",
               aside.c_str());
  return Exit::Done;
}

Exit HistoryShow(const HistorySwitch& history, std::FILE* out, std::FILE* err) {
  const std::string& path = history.place.path;
  if (!history.exists) {
    return Failed(err,
                  "no history is kept; quillory-topic history on starts one "
                  "in " +
                      path,
                  Level::Outcome);
  }
  topics::FileBytes bytes;
  std::string error;
  if (!ReadHistoryBytes(path, bytes, &error))
    return Failed(err, path + " cannot be read: " + error);
  // This line goes to `err` so that `out` gets nothing but the bytes of the history, and
  // redirecting it gives a plain copy.
  std::fprintf(err, "quillory-topic: the history is %s%s\n", path.c_str(),
               history.by);
  std::fwrite(bytes.data.get(), 1, bytes.size, out);
  return Exit::Done;
}

struct HistoryAction {
  const char* name;
  Exit (*run)(const HistorySwitch&, std::FILE*, std::FILE*);
};

// RunHistoryVerb looks the operand up here by its exact name. A new action needs a row here and
// its word in both usage messages there.
constexpr HistoryAction kHistoryActions[] = {
    {.name = "on", .run = HistoryOn},
    {.name = "off", .run = HistoryOff},
    {.name = "show", .run = HistoryShow},
};

}  // namespace

// Each return of Exit::Usage from here sets *usageError first, so the pointer must not be null.
Exit RunHistoryVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                    std::string* usageError) {
  if (arguments.operands.size() != 1) {
    *usageError = "history takes one of on, off and show";
    return Exit::Usage;
  }
  const std::string& what = arguments.operands[0];
  HistorySwitch history{.place = FindHistory()};
  history.by = history.place.named ? " (named by QUILLORY_HISTORY)" : "";
  std::error_code failed;
  // With an error code, exists answers false instead of throwing when the path cannot be looked
  // at.
  history.exists = std::filesystem::exists(history.place.path, failed);
  for (const HistoryAction& action : kHistoryActions) {
    if (what == action.name) return action.run(history, out, err);
  }
  *usageError = "history takes one of on, off and show, not " + what;
  return Exit::Usage;
}

Exit RunMissedVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                   std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  if (arguments.Has("--since")) {
    int days = 0;
    if (!ParseCount(arguments.Value("--since"), days)) {
      *usageError = "--since takes a number of days from 1";
      return Exit::Usage;
    }
    // Left empty without --since, which makes Missed go by the last pass. With 7 and a today of
    // 20000, Missed sets missedAfter to 19993.
    options.sinceDays = days;
  }
  if (!ReadFormat(arguments, options, usageError)) return Exit::Usage;
  return Missed(options, out, err);
}

Exit RunDueVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  if (!arguments.operands.empty()) {
    *usageError = "due takes no topics";
    return Exit::Usage;
  }
  // Without --limit the default stays, as ParseCount is not called. Its lower bound of 1 matters
  // to Due, which casts the limit to an unsigned size: -1 would become a huge limit, and 0 would
  // drop every card and report that none is due.
  if (arguments.Has("--limit") &&
      !ParseCount(arguments.Value("--limit"), options.limit)) {
    *usageError = "--limit takes a number of cards from 1";
    return Exit::Usage;
  }
  if (!ReadFormat(arguments, options, usageError)) return Exit::Usage;
  return Due(options, out, err);
}

// The operands go on as the topics asked for, so unlike in due they are not refused, and only the
// format can be a usage error here.
Exit RunStatsVerb(const Arguments& arguments, std::FILE* out, std::FILE* err,
                  std::string* usageError) {
  MemoryOptions options = OptionsOf(arguments);
  if (!ReadFormat(arguments, options, usageError)) return Exit::Usage;
  return Stats(options, out, err);
}

}  // namespace topic_tool
