/*
 * Runs `check` end to end on files made for the purpose and compares all that it prints, byte for
 * byte, with what is expected. Each table case supplies a folder's files, the arguments, the exit
 * status and the full text; the test writes the files into a new folder, runs the tool there and
 * puts a fixed word in place of the folder's path before it compares. The helpers build a sound
 * topic, a long topic list and the closing summary line, so that a case spells out only what is
 * particular to it. Usage errors are tested apart, since they go to the error stream with a status
 * of their own.
 */
#include "topic_tool/check_verb.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;

// One file to put into a case's folder before the run. The spelling of the name matters: a case
// writes b.dat beside a list that says B.DAT, and expects the warning to use the spelling on disk.
struct File {
  std::string name;
  // Written as they stand, so a case must spell out its own CR LF; a bare LF is itself a problem
  // that `check` reports. A hex escape takes in every hex digit after it, which is why byte 1E and
  // the "4" that follows it stand in separate literals. A plain literal also ends at its first
  // zero byte, so a case with one would need an explicit length.
  std::string bytes;
};

// A topic that draws no error or warning: the count matches, there are four terms, and no term or
// definition occurs twice. Its layout matters too: the count line is bytes 0 to 2 and the first
// record bytes 3 to 7, and the byte-order mark case cuts at 3 and 8 to put another first record
// in. Change a length here and those cuts must follow.
const std::string kFourCards = "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n";

// The line that ends every expected output except that of --quiet. `files` counts the files that
// were read, not those asked for: a missing one adds an error but no file, so a lone missing file
// gives Summary(0, 1, 0), "quillory-topic: 0 files checked: 1 error, 0 warnings".
std::string Summary(int files, int errors, int warnings) {
  auto count = [](int n, const char* one, const char* many) {
    // Only 1 takes the singular; 0 is plural, as in "0 errors".
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "quillory-topic: " + count(files, "file", "files") +
         " checked: " + count(errors, "error", "errors") + ", " +
         count(warnings, "warning", "warnings") + "\n";
}

std::string Lines(int count, const std::string& line) {
  // One case cuts off the first two characters to write a larger count in their place, which works
  // only while `count` has two digits.
  std::string list = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i)
    list += "Topic " + std::to_string(i) + "\r\n" + line + "\r\n";
  return list;
}

// Broken files, each with every problem at its line and column: what would
// stop the program in its own words, the rest as warnings.
TEST(Check, EveryProblemAtItsLineAndColumn) {
  // Cases are filled in by position, so a new member must go at the same place in every one of
  // them.
  const struct {
    const char* what;
    // Empty leaves the folder empty, for the cases where the topic list or the named file is
    // missing.
    std::vector<File> files;
    // Empty means no file is named, so `check` looks for DATLOC.DAT in the folder and follows the
    // topics it lists.
    std::vector<std::string> args;  // after "check"
    // 1 as soon as one error is expected, 0 when there are warnings alone, however many.
    int status;
    std::string want;
  } kCases[] = {
      {"lines ended with LF alone",
       {{"T.DAT", "4\na\nb\nc\nd\ne\nf\ng\nh\n"}},
       {"T.DAT"},
       1,
       "T.DAT:1:2: warning: this file's lines end with LF alone; the field "
       "reader ends a field only at CR LF (or a comma), so it runs such lines "
       "together: save the file with CR LF line ends\n"
       "T.DAT:10:1: error: Input past end of file: term 1 (the count on line "
       "1 says 4 terms, and the file ends before the first); this file's "
       "lines end with LF alone; its fields must end with CR LF: "
       "quillory-topic fix T.DAT mends them\n" +
           Summary(1, 1, 1)},
      {"one line ended with LF alone among CR LF",
       {{"T.DAT", "4\r\na,1\r\nb,2\nc,3\r\nd,4\r\ne,5\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:3:4: warning: this line ends with LF alone (1 line of the file "
       "does, the others end with CR LF); the field reader runs such a line "
       "into the next\n"
       "T.DAT:6:3: warning: the count says 4 terms, and more records follow "
       "them from here; the program never reads them\n" +
           Summary(1, 0, 2)},
      {"a count larger than the records",
       {{"T.DAT", "5\r\na\r\nb\r\nc\r\nd\r\n"}},
       {"T.DAT"},
       1,
       "T.DAT:6:1: error: Input past end of file: term 3 (the count on line 1 "
       "says 5 terms, and the file ends after 2)\n" +
           Summary(1, 1, 0)},
      {"a count smaller than the records",
       {{"T.DAT", kFourCards + "e,5\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:6:1: warning: the count says 4 terms, and more records follow "
       "them from here; the program never reads them\n" +
           Summary(1, 0, 1)},
      {"a blank line inside the records",
       {{"T.DAT", "4\r\na\r\n1\r\n\r\nb\r\n2\r\nc\r\n3\r\nd\r\n4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:4:1: warning: a blank line where term 2 was expected: the "
       "program reads it as an empty text, and every field after it one "
       "place later\n"
       "T.DAT:10:1: warning: the count says 4 terms, and more records follow "
       "them from here; the program never reads them\n" +
           Summary(1, 0, 2)},
      {"an empty definition",
       {{"T.DAT", "4\r\na,\r\nb,2\r\nc,3\r\nd,4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:2:3: warning: the definition of term 1 is empty\n" +
           Summary(1, 0, 1)},
      {"a term twice, two terms with one definition",
       {{"T.DAT", "4\r\na,1\r\nb,1\r\na,3\r\nd,4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:3:3: warning: terms 1 and 2 have the same definition: a "
       "question can show it as two identical choices, only one of them "
       "right\n"
       "T.DAT:4:1: warning: term 3 is the same as term 1\n" +
           Summary(1, 0, 2)},
      {"fewer than four terms",
       {{"T.DAT", "2\r\na,1\r\nb,2\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:1:1: warning: only 2 terms: each question shows four choices, "
       "so some stay empty\n" +
           Summary(1, 0, 1)},
      {"a control byte",
       {{"T.DAT",
         "4\r\na,1\x0C\r\nb,2\r\nc,3\r\nd,\x1E"
         "4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:2:4: warning: the definition of term 1 holds byte 12, which "
       "clears the screen when the program prints it\n"
       "T.DAT:5:3: warning: the definition of term 4 holds byte 30, which "
       "moves the cursor up when the program prints it\n" +
           Summary(1, 0, 2)},
      {"UTF-8 without the mark",
       {{"T.DAT", "4\r\ncaf\xC3\xA9,1\r\nb,2\r\nc,3\r\nd,4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:2:4: warning: this file is UTF-8 without the byte-order mark, "
       "so the program shows U+00E9 '\xC3\xA9' as the code page 437 glyphs "
       "\"\xE2\x94\x9C\xE2\x8C\x90\"; to show its characters as they are, "
       "start the file with the mark (printf '\\357\\273\\277' | cat - FILE "
       "> NEW, or an editor's \"UTF-8 with BOM\")\n" +
           Summary(1, 0, 1)},
      {"the mark on a code page 437 file",
       {{"T.DAT", "\xEF\xBB\xBF" + kFourCards.substr(0, 3) + "caf\xE9,1\r\n" +
                      kFourCards.substr(8)}},
       {"T.DAT"},
       0,
       "T.DAT:2:4: warning: byte E9 is not UTF-8: the byte-order mark at the "
       "start makes the program read this file as UTF-8, and it shows this "
       "byte as U+FFFD; a code page 437 file must not start with the mark\n" +
           Summary(1, 0, 1)},
      {"an unclosed quotation mark",
       {{"T.DAT", "4\r\na,1\r\n\"b,2\r\nc,3\r\nd,4\r\n"}},
       {"T.DAT"},
       1,
       "T.DAT:6:1: error: Input past end of file: the definition of term 2 "
       "(the count on line 1 says 4 terms, and the file ends after 1); the "
       "quotation mark on line 3 is never closed, so the rest of the file "
       "became one text\n" +
           Summary(1, 1, 0)},
      // A word of 850 letters takes 12 rows as a choice (": " on the first,
      // then 80 letters a row) and one more empty, so the screens of the
      // short terms take 23 rows; the first term takes two rows, not one.
      {"a question screen taller than 24 rows, beside ones of 23",
       {{"T.DAT", "4\r\n" + std::string(85, 't') +
                      "\r\none\r\nb\r\ntwo\r\nc\r\n"
                      "three\r\nd\r\n" +
                      std::string(850, 'x') + "\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:2:1: warning: the question screen of term 1 can take 24 or more "
       "rows with its definition and the three others that take the most, and "
       "the "
       "program prints to 24: the term scrolls off the top\n" +
           Summary(1, 0, 1)},
      {"more than 18 topics, and the list's topics",
       {{"DATLOC.DAT", Lines(20, "T.DAT")}, {"T.DAT", kFourCards}},
       {},
       0,
       "DATLOC.DAT:5:1: warning: topics 1 and 19 others name one file, "
       "T.DAT: they are one set of cards, and a change to one changes them "
       "all\n"
       "DATLOC.DAT:38:1: warning: the menu shows the first 18 topics; it will "
       "not show topic 19 \"Topic 19\", 20 \"Topic 20\"\n" +
           Summary(2, 0, 2)},
      {"a topic past the 18th cannot stop the program",
       {{"DATLOC.DAT",
         "19" + Lines(18, "T.DAT").substr(2) + "Hidden\r\nH.DAT\r\n"},
        {"T.DAT", kFourCards},
        {"H.DAT", "3\r\na\r\n"}},
       {},
       0,
       "DATLOC.DAT:5:1: warning: topics 1 and 17 others name one file, "
       "T.DAT: they are one set of cards, and a change to one changes them "
       "all\n"
       "DATLOC.DAT:38:1: warning: the menu shows the first 18 topics; it will "
       "not show topic 19 \"Hidden\"\n"
       "H.DAT:3:1: warning: Input past end of file: the definition of term 1 "
       "(the count on line 1 says 3 terms, and the file ends before the "
       "first) (the menu does not show topic 19, so the program never reads "
       "it)\n" +
           Summary(3, 0, 3)},
      {"a topic name longer than the menu line, a topic file missing",
       {{"DATLOC.DAT",
         "2\r\nA name that is much too long for one line of "
         "the menu which is eighty columns wide\r\nT.DAT\r\n"
         "Gone\r\nGONE.DAT\r\n"},
        {"T.DAT", kFourCards}},
       {},
       1,
       "DATLOC.DAT:2:1: warning: the name of topic 1 makes a menu line of 86 "
       "columns, which runs over the screen's 80 onto the next row\n"
       "DATLOC.DAT:5: error: File not found: topic B names GONE.DAT, and "
       "<folder> holds no such file in any letter case or 8.3 form\n" +
           Summary(2, 1, 1)},
      {"no topic list",
       {},
       {},
       1,
       "DATLOC.DAT: error: File not found: there is no DATLOC.DAT (in any "
       "letter case) in <folder>; run quillory in the folder that holds your "
       "topic list, or try the examples: quillory -C " QUILLORY_EXAMPLES_DIR
       "\n" +
           Summary(0, 1, 0)},
      {"--quiet: the errors alone",
       {{"T.DAT", "5\r\na,1\r\na,2\r\n"}},
       {"T.DAT", "--quiet"},
       1,
       "T.DAT:4:1: error: Input past end of file: term 3 (the count on line 1 "
       "says 5 terms, and the file ends after 2)\n"},
      {"a topic file no list names, and a count of 1",
       {{"DATLOC.DAT", "1\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n"},
        {"A.DAT", kFourCards},
        {"b.dat", kFourCards},
        {"notes.txt", "not a topic"}},
       {},
       0,
       "DATLOC.DAT:4:1: warning: the count says 1 topic, and more records "
       "follow them from here; the program never reads them\n"
       "b.dat: warning: no topic of the topic list is in this file, so the "
       "program never shows it\n" +
           Summary(2, 0, 2)},
      {"escape, bell and form feed, in the words import uses",
       {{"T.DAT",
         "4\r\na\x1b[1m\r\n1\x07\r\nb\r\n2\x0c\r\nc\r\n3\r\nd\r\n4\r\n"}},
       {"T.DAT"},
       0,
       "T.DAT:2:2: warning: term 1 holds byte 27, which shows as an arrow "
       "glyph, not as an escape, when the program prints it\n"
       "T.DAT:3:2: warning: the definition of term 1 holds byte 7, which "
       "beeps when the program prints it\n"
       "T.DAT:5:2: warning: the definition of term 2 holds byte 12, which "
       "clears the screen when the program prints it\n" +
           Summary(1, 0, 3)},
      {"a file that does not exist",
       {},
       {"NONE.DAT"},
       1,
       "NONE.DAT: error: File not found: No such file or directory\n" +
           Summary(0, 1, 0)},
  };
  for (const auto& c : kCases) {
    // New for each case, so that no file is left over from the one before; `check` also warns of
    // topic files that no list names, and a leftover would add such a line.
    testing_fakes::TempFolder folder;
    // Declared after the folder and so destroyed before it. Keep this order, since it is built on
    // the folder's path.
    testing_fakes::InFolder in(folder.Path());
    for (const File& f : c.files) folder.Write(f.name, f.bytes);
    std::vector<std::string> words = {"check"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    ToolRun run = RunTopicTool(words);
    // The path with symbolic links resolved, which is the form looked for in the output. It has to
    // be taken while the folder exists, as canonical() throws for a path that does not.
    std::string here = std::filesystem::canonical(folder.Path()).string();
    // Every occurrence is replaced, with the search starting over each time. It comes to an end
    // because "<folder>" does not itself contain the path.
    for (std::size_t at; (at = run.out.find(here)) != std::string::npos;)
      run.out.replace(at, here.size(), "<folder>");
    // These three checks do not stop the test, so a failing case still lets the later ones run,
    // and `what` tells which case it was.
    EXPECT_EQ(run.out, c.want) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what;
    // Problems found in the files belong to the normal output, so the error stream stays empty
    // even when the status is 1.
    EXPECT_EQ(run.err, "") << c.what;
  }
}

// A wrong command line gives status 2, which sets it apart from the 1 of a check that found
// errors, and its message goes to the error stream.
TEST(Check, UsageErrors) {
  ToolRun run = RunTopicTool({"check", "--bogus"});
  EXPECT_EQ(run.status, 2);
  // Only the first line is compared, so whatever follows the message can change freely. Without a
  // line end, find() gives npos and the whole text is compared.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
            "quillory-topic: error: unknown option --bogus");
}

}  // namespace
}  // namespace topic_tool
