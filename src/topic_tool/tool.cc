// The verb table and the tool's top level.
#include "topic_tool/tool.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "text/unicode_text.h"
#include "topic_tool/arguments.h"
#include "topic_tool/check_verb.h"
#include "topic_tool/edit_verb.h"
#include "topic_tool/export_verb.h"
#include "topic_tool/files/diagnostics.h"
#include "topic_tool/fix_verb.h"
#include "topic_tool/history_verbs.h"
#include "topic_tool/import_verb.h"
#include "topic_tool/list_edit_verbs.h"
#include "topic_tool/list_verb.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

constexpr const char* kVersion = "quillory-topic 2.0";

// Rows with takesValue take a value, the others are switches. RunImport asks for each option by
// the same text, so a name changed here must be changed there too.
constexpr OptionRule kImportOptions[] = {
    {.name = "--name", .takesValue = true},
    {.name = "--file", .takesValue = true},
    {.name = "--format", .takesValue = true},
    {.name = "--encoding", .takesValue = true},
    {.name = "--swap"},
    {.name = "--force"},
    {.name = "--header"},
    {.name = "--separator", .takesValue = true},
    {.name = "--card-separator", .takesValue = true},
    {.name = "--replace", .takesValue = true},
    {.name = "--from", .takesValue = true},
    {.name = "--to", .takesValue = true},
    {.name = "--lesson", .takesValue = true},
    {.name = "--deck", .takesValue = true},
    {.name = "--fields", .takesValue = true},
};

constexpr OptionRule kExportOptions[] = {
    {.name = "--format", .takesValue = true},
    {.name = "--exact"},
};

constexpr OptionRule kCheckOptions[] = {
    {.name = "--quiet"},
};

constexpr OptionRule kListOptions[] = {
    {.name = "--format", .takesValue = true},
};

constexpr OptionRule kFixOptions[] = {
    {.name = "--dry-run"},
};

constexpr OptionRule kRemoveOptions[] = {
    {.name = "--delete-file"},
};

// The files RunTool was given, on loan: nothing here closes them, and RunVerb flushes only out.
struct Streams {
  std::FILE* out;
  std::FILE* err;
};

using VerbRun = Exit (*)(const Arguments& arguments, const Streams& streams,
                         std::string* usageError);

struct EncodingRow {
  const char* name;
  Encoding encoding;
};

// RunImport looks a row up by its name. Its error message lists the names by hand, so a new row
// needs a new word there too.
constexpr EncodingRow kEncodings[] = {
    {.name = "auto", .encoding = Encoding::Auto},
    {.name = "cp437", .encoding = Encoding::CodePage437},
    {.name = "utf8", .encoding = Encoding::Utf8},
};

// Demands exactly one operand. On failure it fills usageError, and the caller returns Exit::Usage
// for RunVerb to print that text. For SOURCE, no operand gives "no SOURCE" and two give "more than
// one SOURCE".
bool OneOperand(const Arguments& arguments, const char* what,
                std::string* usageError) {
  if (arguments.operands.size() == 1) return true;
  *usageError = arguments.operands.empty()
                    ? std::string("no ") + what
                    : "more than one " + std::string(what);
  return false;
}

// A separator as typed: \t and \n stand for TAB and a line end, which a
// shell makes awkward to type, and \\ for a backslash.
std::string SeparatorText(const std::string& typed) {
  std::string text;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // The last character has no next one. '\0' matches none of the three escapes, so a backslash
    // at the very end stays as typed.
    char next = i + 1 < typed.size() ? typed[i + 1] : '\0';
    // A pair that is no escape, such as \x, keeps both its characters. The four typed characters
    // a\tb come out as three: a, TAB, b.
    if (typed[i] == '\\' && (next == 't' || next == 'n' || next == '\\')) {
      text += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
      // Steps over the second character of the pair. Without this, two backslashes and a t would
      // give a backslash and then a TAB, since the second backslash would be read again together
      // with the t.
      ++i;
    } else {
      text += typed[i];
    }
  }
  return text;
}

// Checks the options one after another, so the first problem met is the one reported. Import is
// called only when all the checks have passed, so a usage error found here has touched no file.
Exit RunImport(const Arguments& arguments, const Streams& streams,
               std::string* usageError) {
  if (!OneOperand(arguments, "SOURCE", usageError)) return Exit::Usage;
  ImportOptions options{.source = arguments.operands[0],
                        .name = arguments.Value("--name"),
                        .file = arguments.Value("--file"),
                        .force = arguments.Has("--force"),
                        .replace = arguments.Value("--replace")};
  // Has is asked as well as the value, so that a --replace typed with an empty value is refused
  // while a run without --replace goes on. An empty topic is reported ahead of a clash with --file
  // or --name.
  if (arguments.Has("--replace") &&
      (options.replace.empty() || arguments.Has("--file") ||
       arguments.Has("--name"))) {
    *usageError = options.replace.empty()
                      ? "--replace needs a topic: a letter, a name or a file"
                      : "--replace keeps the topic's file and name; leave out "
                        "--file and --name";
    return Exit::Usage;
  }
  // Both options get the same treatment. The character after the two dashes tells them apart: s
  // for --separator, c for --card-separator. It picks the field to assign to.
  for (const char* option : {"--separator", "--card-separator"}) {
    if (!arguments.Has(option)) continue;
    std::string text = SeparatorText(arguments.Value(option));
    // SeparatorText adds at least one character for whatever it reads, so the text is empty only
    // if the typed value was.
    if (text.empty()) {
      *usageError = std::string(option) + " needs a text that is not empty";
      return Exit::Usage;
    }
    (option[2] == 's' ? options.deck.separator : options.deck.cardSeparator) =
        text;
  }
  options.deck.swap = arguments.Has("--swap");
  options.deck.header = arguments.Has("--header");
  options.deck.from = arguments.Value("--from");
  options.deck.to = arguments.Value("--to");
  options.deck.lesson = arguments.Value("--lesson");
  options.deck.deckName = arguments.Value("--deck");
  options.deck.noteFields = arguments.Value("--fields");
  // Without --format, deck.format keeps the default it has in ImportOptions. A name that
  // FormatNamed does not know comes back as an empty optional.
  if (arguments.Has("--format")) {
    options.deck.format = FormatNamed(arguments.Value("--format"));
    if (!options.deck.format) {
      *usageError = "--format is tsv, csv, anki or kvtml";
      return Exit::Usage;
    }
  }
  if (arguments.Has("--encoding")) {
    const EncodingRow* row = nullptr;
    // The names differ, so at most one row matches and the loop need not stop early. r is a
    // reference into the static table, not a copy, so the pointer to it still holds after the
    // loop.
    for (const EncodingRow& r : kEncodings) {
      if (arguments.Value("--encoding") == r.name) row = &r;
    }
    if (row == nullptr) {
      *usageError = "--encoding is auto, cp437 or utf8";
      return Exit::Usage;
    }
    options.encoding = row->encoding;
  }
  // Only an option that was typed can fail here; leaving both out is no error.
  if ((arguments.Has("--name") && options.name.empty()) ||
      (arguments.Has("--file") && options.file.empty())) {
    *usageError = "--name and --file need a value that is not empty";
    return Exit::Usage;
  }
  return Import(options, streams.out, streams.err);
}

Exit RunExport(const Arguments& arguments, const Streams& streams,
               std::string* usageError) {
  if (!OneOperand(arguments, "TOPIC", usageError)) return Exit::Usage;
  ExportOptions options{.topic = arguments.operands[0],
                        .exact = arguments.Has("--exact")};
  if (arguments.Has("--format")) {
    std::optional<Format> format = FormatNamed(arguments.Value("--format"));
    // FormatNamed also knows Anki, which import reads, so export has to turn it down itself.
    if (!format || *format == Format::Anki) {
      *usageError = "--format is tsv, csv or kvtml";
      return Exit::Usage;
    }
    options.format = *format;
  }
  return Export(options, streams.out, streams.err);
}

// Any number of operands will do, none included, so there is no usage error to report. The unnamed
// parameter stays because VerbRun fixes one signature for the whole table.
Exit RunCheck(const Arguments& arguments, const Streams& streams,
              std::string*) {
  return Check({.files = arguments.operands, .quiet = arguments.Has("--quiet")},
               streams.out);
}

Exit RunList(const Arguments& arguments, const Streams& streams,
             std::string* usageError) {
  if (!arguments.operands.empty()) {
    *usageError = "list takes no operand";
    return Exit::Usage;
  }
  std::string format = arguments.Value("--format");
  // An absent --format passes. Below, only the exact word tsv turns tsv on, so text and no option
  // at all give the same report.
  if (arguments.Has("--format") && format != "tsv" && format != "text") {
    *usageError = "--format is text or tsv";
    return Exit::Usage;
  }
  return List({.tsv = format == "tsv"}, streams.out, streams.err);
}

Exit RunFix(const Arguments& arguments, const Streams& streams, std::string*) {
  return Fix(
      {.files = arguments.operands, .dryRun = arguments.Has("--dry-run")},
      streams.out, streams.err);
}

// TOPIC and, where `what` names it, one more operand.
bool TopicOperands(const Arguments& arguments, const char* what,
                   std::string* usageError) {
  // A null `what` means TOPIC stands alone. For rename, `what` is NEW-NAME: one operand gives "no
  // NEW-NAME", three give "too many operands".
  std::size_t want = what == nullptr ? 1 : 2;
  if (arguments.operands.size() == want) return true;
  // The middle branch needs a count above 0 and below want, which is possible only when want is 2.
  // So `what` is never null where it is read.
  if (arguments.operands.empty()) {
    *usageError = "no TOPIC";
  } else if (arguments.operands.size() < want) {
    *usageError = std::string("no ") + what;
  } else {
    *usageError = "too many operands";
  }
  return false;
}

Exit RunRemove(const Arguments& arguments, const Streams& streams,
               std::string* usageError) {
  if (!TopicOperands(arguments, nullptr, usageError)) return Exit::Usage;
  return RemoveTopic({.topic = arguments.operands[0],
                      .deleteFile = arguments.Has("--delete-file")},
                     streams.out, streams.err);
}

Exit RunRename(const Arguments& arguments, const Streams& streams,
               std::string* usageError) {
  if (!TopicOperands(arguments, "NEW-NAME", usageError)) return Exit::Usage;
  const std::string& name = arguments.operands[1];
  // find_first_not_of finds nothing both in an empty name and in one of blanks only, so "" and "
  // " are refused alike. The message asks IsUtf8 again to tell which of the two tests failed.
  if (!text::IsUtf8(name) ||
      name.find_first_not_of(" \t\r\n") == std::string::npos) {
    *usageError = text::IsUtf8(name) ? "the new name is empty"
                                     : "the new name is not UTF-8";
    return Exit::Usage;
  }
  return RenameTopic(
      {.topic = arguments.operands[0], .value = arguments.operands[1]},
      streams.out, streams.err);
}

// A menu letter (A to R) or a number from 1, whichever the list then holds:
// anything else is a malformed argument, not a failure of the list.
bool IsPlaceWord(const std::string& word) {
  // isalpha needs the cast, since a negative char is outside its range. Clearing bit 0x20 makes a
  // small letter a capital, so b and B both give 1. S gives 18, which is past R, the last menu
  // letter at 17.
  if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0])))
    return (word[0] & ~0x20) - 'A' < topics::kMaxTopics;
  // Five digits at most keep the number to 99999 or less. The last test asks for a digit other
  // than 0, so 0 and 00 are refused while 019 passes.
  return !word.empty() && word.size() <= 5 &&
         word.find_first_not_of("0123456789") == std::string::npos &&
         word.find_first_not_of('0') != std::string::npos;
}

Exit RunMove(const Arguments& arguments, const Streams& streams,
             std::string* usageError) {
  if (!TopicOperands(arguments, "POSITION", usageError)) return Exit::Usage;
  // Only the form of the word is judged here. A 9 passes even when the list has one topic;
  // MoveTopic then fails with status 1, not with a usage error.
  if (!IsPlaceWord(arguments.operands[1])) {
    *usageError =
        "POSITION is a menu letter (A to R) or a number from 1, not " +
        arguments.operands[1];
    return Exit::Usage;
  }
  return MoveTopic(
      {.topic = arguments.operands[0], .value = arguments.operands[1]},
      streams.out, streams.err);
}

Exit RunEdit(const Arguments& arguments, const Streams& streams,
             std::string* usageError) {
  if (!TopicOperands(arguments, nullptr, usageError)) return Exit::Usage;
  // Both ends must be terminals: with standard input or standard output sent to a pipe or a file,
  // terminal is false.
  return Edit({.topic = arguments.operands[0],
               .terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)},
              streams.out, streams.err, stdin);
}

// One row of the verb table. The options span only points at its array, so that array must have
// static storage. A run that returns Exit::Usage must have filled its usageError first, because
// RunVerb prints that text and nothing else explains the error.
struct Verb {
  std::string_view name;
  std::string_view synopsis;
  std::string_view help;  // one line for --help
  std::span<const OptionRule> options;
  VerbRun run;
};

// RunWords finds the verb here, and PrintUsage prints the rows in this order, so a new verb needs
// only a new row. The lambdas at the end capture nothing, which lets them turn into plain VerbRun
// pointers; they split Streams into the two files that those functions take.
constexpr Verb kVerbs[] = {
    {.name = "import",
     .synopsis = "import SOURCE [--name NAME] [--file NAME.DAT] "
                 "[--format tsv|csv|anki]\n"
                 "                      [--swap] [--encoding auto|cp437|utf8] "
                 "[--force] [--header]\n"
                 "                      [--separator TEXT] "
                 "[--card-separator TEXT] [--replace TOPIC]",
     .help = "make a topic of a deck of cards (tab-separated, CSV, Anki)",
     .options = kImportOptions,
     .run = RunImport},
    {.name = "export",
     .synopsis = "export TOPIC [--format tsv|csv] [--exact]",
     .help = "write a topic's cards out as UTF-8 text for a spreadsheet",
     .options = kExportOptions,
     .run = RunExport},
    {.name = "check",
     .synopsis = "check [FILE...] [--quiet]",
     .help = "say what would stop the program or look wrong in its files",
     .options = kCheckOptions,
     .run = RunCheck},
    {.name = "list",
     .synopsis = "list [--format text|tsv]",
     .help = "show the topics as the menu does, each with its problem",
     .options = kListOptions,
     .run = RunList},
    {.name = "fix",
     .synopsis = "fix [FILE...] [--dry-run]",
     .help = "mend line ends, the UTF-8 mark and counts that check warns of",
     .options = kFixOptions,
     .run = RunFix},
    {.name = "remove",
     .synopsis = "remove TOPIC [--delete-file]",
     .help = "take a topic out of the topic list",
     .options = kRemoveOptions,
     .run = RunRemove},
    {.name = "rename",
     .synopsis = "rename TOPIC NEW-NAME",
     .help = "give a topic a new name in the menu",
     .options = {},
     .run = RunRename},
    {.name = "move",
     .synopsis = "move TOPIC POSITION",
     .help = "put a topic at another letter (or number) of the menu",
     .options = {},
     .run = RunMove},
    {.name = "edit",
     .synopsis = "edit TOPIC",
     .help = "change a topic's cards in a text editor (on a terminal, or "
             "VISUAL's)",
     .options = {},
     .run = RunEdit},
    {.name = "history",
     .synopsis = "history on|off|show",
     .help = "turn the history of answers on or off, or show it",
     .options = kHistoryOptions,
     .run = [](const Arguments& a, const Streams& s,
               std::string* u) { return RunHistoryVerb(a, s.out, s.err, u); }},
    {.name = "missed",
     .synopsis = "missed [TOPIC...] [--since DAYS] [--format tsv]",
     .help = "list the cards missed lately",
     .options = kMissedOptions,
     .run = [](const Arguments& a, const Streams& s,
               std::string* u) { return RunMissedVerb(a, s.out, s.err, u); }},
    {.name = "due",
     .synopsis = "due [--limit N] [--format tsv]",
     .help = "list the cards due today",
     .options = kDueOptions,
     .run = [](const Arguments& a, const Streams& s,
               std::string* u) { return RunDueVerb(a, s.out, s.err, u); }},
    {.name = "stats",
     .synopsis = "stats [TOPIC...] [--format tsv]",
     .help = "show passes, progress and the hardest terms",
     .options = kStatsOptions,
     .run = [](const Arguments& a, const Streams& s,
               std::string* u) { return RunStatsVerb(a, s.out, s.err, u); }},
};

// Prints the synopses after a usage error, and with withVerbs also the help lines and the note on
// naming topics, as --help does. The word "usage:" stands on the first row only, as lead is blank
// from then on.
void PrintUsage(std::FILE* to, bool withVerbs = false) {
  const char* lead = "usage:";
  for (const Verb& verb : kVerbs) {
    // The synopsis starts after 6 + 1 + 14 + 1 = 22 columns. One that runs over several lines, as
    // import's does, must bring its own indent for the later ones. A string_view need not end in a
    // null, hence the explicit length, which printf wants as an int.
    std::fprintf(to, "%-6s quillory-topic %.*s\n", lead,
                 static_cast<int>(verb.synopsis.size()), verb.synopsis.data());
    lead = "";
  }
  if (withVerbs) {
    std::fprintf(to, "\nVerbs:\n");
    for (const Verb& verb : kVerbs) {
      // The width of 7 fits history, the longest name. A longer verb would push its help text out
      // of the column.
      std::fprintf(to, "  %-7.*s %.*s\n", static_cast<int>(verb.name.size()),
                   verb.name.data(), static_cast<int>(verb.help.size()),
                   verb.help.data());
    }
  }
  if (withVerbs) {
    std::fprintf(to,
                 "\nThe TOPIC of export, edit, remove, rename, move and "
                 "--replace is what list\nshows (a menu letter A to R, a "
                 "number from 19), a topic's name or its file;\n./B is the "
                 "file B, and export and edit take any path.\n");
  }
  std::fprintf(to,
               "-C DIR before the verb works in the folder DIR. "
               "See quillory-topic(1).\n");
}

// Prints the error line first and the usage after it. It returns Exit::Usage whatever the text, so
// that a caller can return the call itself.
Exit UsageError(const std::string& text, std::FILE* err) {
  Diagnostics diagnostics;
  ReportNow(diagnostics, {.level = Level::Error, .text = text}, err);
  PrintUsage(err);
  return Exit::Usage;
}

// Takes the -C DIR, --directory DIR, --directory=DIR and -CDIR before the
// verb, each folder from the one before, as the program takes them.
Exit EnterFolders(std::vector<std::string>& words, std::FILE* err) {
  // Each round takes one folder option off the front, so on success words starts with the verb or
  // is empty. For -Ca -C b list it enters a, then b inside a, and stops at list. The change holds
  // for the whole process, so relative paths used later start from the last folder.
  while (!words.empty()) {
    const std::string& word = words[0];
    std::string folder;
    // The exact words are tested before the prefixes. Otherwise a bare -C would match the -C
    // prefix and be read as an empty folder name.
    if (word == "-C" || word == "--directory") {
      if (words.size() == 1) {
        return UsageError("option " + word + " needs a folder", err);
      }
      folder = words[1];
      // Drops the option and leaves its value in front, for the shared erase below to take. word
      // refers into the vector, so it must not be read after this.
      words.erase(words.begin());
    } else if (word.starts_with("--directory=")) {
      // 12 is the length of "--directory=".
      folder = word.substr(12);
    } else if (word.starts_with("-C")) {
      folder = word.substr(2);
    } else {
      return Exit::Done;
    }
    words.erase(words.begin());
    if (chdir(folder.c_str()) != 0) {
      Diagnostics diagnostics;
      Report(diagnostics, {.level = Level::Error,
                           .text = "cannot change to " + folder + ": " +
                                   std::strerror(errno)});
      return FailWith(diagnostics, err);
    }
  }
  return Exit::Done;
}

// Expects the verb's name still at words[0] and drops it before parsing. ParseArguments and the
// verb's own run share usageError, so a bad option and a bad operand are reported in the same way.
Exit RunVerb(const Verb& verb, std::vector<std::string>& words, std::FILE* out,
             std::FILE* err) {
  Arguments arguments;
  std::string usageError;
  words.erase(words.begin());
  if (!ParseArguments(words, verb.options, arguments, &usageError))
    return UsageError(usageError, err);
  Exit status = verb.run(arguments, {.out = out, .err = err}, &usageError);
  if (status == Exit::Usage) return UsageError(usageError, err);
  // A report that never reached its reader is a failure too.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    // Output is buffered, so a full disk may show only when fflush writes it out; ferror catches a
    // write that failed earlier. Either one turns even a verb that returned Done into a failure.
    Diagnostics diagnostics;
    Report(diagnostics, {.level = Level::Error,
                         .text = std::string("the report could not be "
                                             "written: ") +
                                 std::strerror(errno)});
    return FailWith(diagnostics, err);
  }
  return status;
}

Exit RunWords(std::vector<std::string>& words, std::FILE* out, std::FILE* err) {
  // Folders come first, since only then is words[0] the verb. A folder that cannot be entered
  // therefore stops --help and --version too.
  if (Exit status = EnterFolders(words, err); status != Exit::Done)
    return status;
  if (words.empty()) return UsageError("no verb", err);
  if (words[0] == "--help" || words[0] == "-h") {
    PrintUsage(out, true);
    return Exit::Done;
  }
  if (words[0] == "--version") {
    std::fprintf(out, "%s\n", kVersion);
    return Exit::Done;
  }
  for (const Verb& verb : kVerbs) {
    // The name must match in full and in letter case: neither List nor lis is the verb list.
    if (words[0] == verb.name) return RunVerb(verb, words, out, err);
  }
  return UsageError("unknown verb " + words[0], err);
}

}  // namespace

int RunTool(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // Leaves out the program's name, so argc must be at least 1.
  std::vector<std::string> words(argv + 1, argv + argc);
  // The numbers of Exit become the process's status, so they must stay the 0, 1 and 2 that the
  // header promises.
  return static_cast<int>(RunWords(words, out, err));
}

}  // namespace topic_tool
