// The main loop's data-file steps on a real folder: what each failure shows,
// after the prompts, and in which order the steps meet the files.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "console/console.h"
#include "control/main_loop.h"
#include "testing/fake_console.h"
#include "testing/temp_files.h"
#include "topics/term_table.h"

namespace control {
namespace {

using testing_fakes::FakeConsole;

using testing_fakes::kBanner;

// The screen at the second question, the last one before any data file is opened. Nothing clears
// it until the menu, so a failure in the topic list is reported below this text.
const std::string kOrderPrompt = std::string(kBanner) +
                                 "\n\n"
                                 "How do you want the terms to be defined?\n"
                                 "\n"
                                 "Randomly or Sequentially.\n"
                                 "\n"
                                 "(r/S)\n";

// A file to put in the test's folder. `name` may hold a folder part, as in `SUB/DATLOC.DAT`.
// `bytes` is the content, unless it is exactly `<folder>` or `<fifo>`, which ask for that kind of
// entry instead.
struct File {
  std::string name;
  std::string bytes;
};

// What one run leaves behind, copied out of the fake console and the folder before both are gone.
struct Ending {
  console::ProgramEnd end;
  std::string screen;  // after the end's report, the address masked
  // The screen as it stood at each key taken, in order: entry 0 belongs to the sound question,
  // entry 1 to the order question. The number of entries therefore tells how many keys the program
  // took.
  std::vector<std::string> screensAtKeys;
  // The bytes sent to the terminal during the whole run. Text that a later clearing took off the
  // screen can still be found here.
  std::string stream;
  // The standard-error line, with the folder's path as "<folder>".
  std::string diagnostic;
};

// Runs the program in a folder holding `files` on the keys `keys` until it
// ends, then lets the end show its report.
Ending RunInFolder(const std::vector<File>& files, std::string_view keys) {
  // Locals are destroyed in reverse order, so the folder outlives `in` and is still there when
  // `in` is destroyed.
  testing_fakes::TempFolder folder;
  for (const File& f : files) {
    if (f.bytes == "<folder>") {
      folder.MakeFolder(f.name);
    } else if (f.bytes == "<fifo>") {
      // Nothing ever writes to this FIFO. A plain blocking open for reading would wait for a
      // writer without end, so the case also shows that the program turns the file down before it
      // gets that far.
      mkfifo((folder.Path() + "/" + f.name).c_str(), 0600);
    } else {
      folder.Write(f.name, f.bytes);
    }
  }
  testing_fakes::InFolder in(folder.Path());
  FakeConsole fake;
  // All keys are typed ahead. A run that uses them up while it waits for another ends there with
  // error number 0, which several tests use to stop at a chosen screen.
  fake.Type(keys);
  Ending ending;
  ending.end = testing_fakes::RunUntilEnd(MainLoop);
  // The report is drawn on the fake's screen, so this comes before the screen's text is taken
  // below.
  console::ShowEnd(ending.end);
  // The address follows from the line of the failing call in main_loop.cc. Masking it keeps these
  // expectations valid when a call there moves to another line.
  ending.screen = std::regex_replace(
      fake.Text(), std::regex("address [0-9A-F]{4}:[0-9A-F]{4}"),
      "address ####:####");
  ending.screensAtKeys = fake.backend.screensAtKeys;
  ending.stream = fake.backend.stream;
  ending.diagnostic = console::DiagnosticLine(ending.end);
  // The diagnostic is expected to hold the path with its symbolic links resolved, and a temporary
  // folder may itself be reached through a link. The path must be resolved while the folder still
  // exists.
  std::string here = std::filesystem::canonical(folder.Path()).string();
  // A message can name the folder more than once. Each round searches from the start again, and
  // the loop ends because `<folder>` has no slash and so cannot contain the absolute path it
  // replaces.
  for (std::size_t at;
       (at = ending.diagnostic.find(here)) != std::string::npos;)
    ending.diagnostic.replace(at, here.size(), "<folder>");
  return ending;
}

// The fatal report as the screen shows it, with the address masked the way `RunInFolder` masks it.
std::string Report(std::string_view message) {
  return std::string(message) + " in module QUILLORY at address ####:####\n";
}

// `ReadTopic` clears the screen first, so a topic file's failure leaves only this line above the
// report, without prompts or menu. The second newline is the empty line before the report; the
// cases of the topic list add the same one after `kOrderPrompt`.
std::string Reading(std::string_view path) {
  return "Reading " + std::string(path) + "\n\n";
}

// A list with one topic, for tests that are about something other than the list.
const File kList = {"DATLOC.DAT", "1\r\nAnimals\r\nANIMALS.DAT\r\n"};

// Every failure of the data files: the report on the screen, after the
// prompts, and the standard-error line that says where and why.
TEST(MainLoopFiles, FailuresShowAfterThePrompts) {
  auto list = [](std::string file) {
    return File{"DATLOC.DAT", "1\r\nTopic\r\n" + file + "\r\n"};
  };
  // A whole case folder: a list naming T.DAT, and T.DAT with the given bytes. A failure in it is
  // reported against T.DAT with its own line and column.
  auto topic = [&](std::string bytes) {
    return std::vector<File>{list("T.DAT"), {"T.DAT", bytes}};
  };
  // Shared by the case of an empty folder and the case where the list lies only in a subfolder:
  // the search does not go down into folders.
  const std::string kNoList =
      "there is no DATLOC.DAT (in any letter case) in <folder>; run quillory "
      "in the folder that holds your topic list, or try the examples: "
      "quillory -C " QUILLORY_EXAMPLES_DIR;
  // The numbers after a file name are the line and column where reading stopped, from 1. In `4`,
  // then `a,1,b,2,c,3,d`, the second line has 13 characters, so the missing definition is reported
  // at 2:14. In the UTF-8 case `мёд` is three characters in six bytes, and the column is 4. A
  // stray empty field moves the rest along: `a,1,` and `b,2` make the fields a, 1, empty, b, 2, so
  // 2 becomes term 3 and it is the definition of term 3 that is missing.
  const struct {
    const char* name;
    std::vector<File> files;
    // `n` answers the sound question and `s` the order question. That is all a failing topic list
    // needs, since the menu is never reached; a third key, `a` or `b`, picks the topic whose file
    // then fails.
    std::string keys;
    // Without the position or the cause, which only the diagnostic tells: quite different mistakes
    // in a file share one report, such as `Input past end of file`.
    std::string want;        // the screen at the end
    // Without the leading `quillory: ` and the closing newline, which the check below adds.
    std::string diagnostic;  // on standard error
  } kCases[] = {
      {"no topic list",
       {},
       "ns",
       kOrderPrompt + "\n" + Report("File not found"),
       "DATLOC.DAT: File not found: " + kNoList},
      {"topic list in another folder only",
       {{"SUB/DATLOC.DAT", "1\r\nA,A.DAT\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("File not found"),
       "DATLOC.DAT: File not found: " + kNoList},
      {"topic list is a folder",
       {{"datloc.dat", "<folder>"}},
       "ns",
       kOrderPrompt + "\n" + Report("Path/File access error"),
       "datloc.dat: Path/File access error: <folder>/datloc.dat is a folder, "
       "not a file"},
      {"count 0",
       {{"DATLOC.DAT", "0\r\nA,A.DAT\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Subscript out of range"),
       "DATLOC.DAT:1:1: Subscript out of range: the count of topics (it is 0, "
       "and a topic list needs at least one topic)"},
      {"count -3",
       {{"DATLOC.DAT", "  -3\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Subscript out of range"),
       "DATLOC.DAT:1:3: Subscript out of range: the count of topics (it is "
       "-3, and a topic list needs at least one topic)"},
      {"count too large",
       {{"DATLOC.DAT", "40000\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Overflow"),
       "DATLOC.DAT:1:1: Overflow: the count of topics (\"40000\" is outside "
       "-32768 to 32767)"},
      {"count with a wrong mark",
       {{"DATLOC.DAT", "1.5%\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Type mismatch"),
       "DATLOC.DAT:1:1: Type mismatch: the count of topics (\"1.5%\": a % "
       "mark needs a whole number from -32768 to 32767)"},
      {"empty topic list",
       {{"DATLOC.DAT", ""}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file"),
       "DATLOC.DAT:1:1: Input past end of file: the count of topics (the file "
       "is empty)"},
      {"topic list of the byte-order mark alone",
       {{"DATLOC.DAT", "\xef\xbb\xbf"}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file"),
       "DATLOC.DAT:1:1: Input past end of file: the count of topics (the file "
       "holds only its UTF-8 byte-order mark)"},
      {"fewer records than the count",
       {{"DATLOC.DAT", "3\r\nA,A.DAT\r\nB\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file"),
       "DATLOC.DAT:4:1: Input past end of file: the file name of topic 2 (the "
       "count on line 1 says 3 topics, and the file ends after 1)"},
      {"list with LF-only lines",
       {{"DATLOC.DAT", "1\nBirds\nBIRDS.DAT\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file"),
       "DATLOC.DAT:4:1: Input past end of file: the name of topic 1 (the "
       "count on line 1 says 1 topic, and the file ends before the first); "
       "this file's lines end with LF alone; its fields must end with CR LF: "
       "quillory-topic fix DATLOC.DAT mends them"},
      {"topic file missing",
       {list("MISSING.DAT")},
       "nsa",
       Reading(".\\MISSING.DAT") + Report("File not found"),
       "DATLOC.DAT:3: File not found: topic A names MISSING.DAT, and <folder> "
       "holds no such file in any letter case or 8.3 form"},
      {"topic file missing in an existing folder",
       {{"datloc.dat", "2\r\nA,A.DAT\r\nB,WORDS\\B.DAT\r\n"},
        {"words", "<folder>"}},
       "nsb",
       Reading(".\\WORDS\\B.DAT") + Report("File not found"),
       "datloc.dat:3: File not found: topic B names WORDS\\B.DAT, and "
       "<folder>/words holds no such file in any letter case or 8.3 form"},
      {"topic folder missing",
       {list("NODIR\\X.DAT")},
       "nsa",
       Reading(".\\NODIR\\X.DAT") + Report("Path not found"),
       "DATLOC.DAT:3: Path not found: topic A names NODIR\\X.DAT, and "
       "<folder> holds no folder NODIR in any letter case or 8.3 form"},
      {"topic file under a file",
       {list("DATLOC.DAT\\X.DAT")},
       "nsa",
       Reading(".\\DATLOC.DAT\\X.DAT") + Report("Path not found"),
       "DATLOC.DAT:3: Path not found: topic A names DATLOC.DAT\\X.DAT, and "
       "<folder>/DATLOC.DAT is not a folder"},
      {"topic file is a folder",
       {list("SUB"), {"SUB", "<folder>"}},
       "nsa",
       Reading(".\\SUB") + Report("Path/File access error"),
       "DATLOC.DAT:3: Path/File access error: topic A names SUB, and "
       "<folder>/SUB is a folder, not a file"},
      {"topic file is a FIFO",
       {list("PIPE.DAT"), {"PIPE.DAT", "<fifo>"}},
       "nsa",
       Reading(".\\PIPE.DAT") + Report("Path/File access error"),
       "DATLOC.DAT:3: Path/File access error: topic A names PIPE.DAT, and "
       "<folder>/PIPE.DAT is not an ordinary file"},
      {"empty file name",
       {list("")},
       "nsa",
       Reading(".\\") + Report("Path/File access error"),
       "DATLOC.DAT:3: Path/File access error: topic A's file name is empty"},
      {"forbidden byte",
       {list("A+B.DAT")},
       "nsa",
       Reading(".\\A+B.DAT") + Report("Bad file name"),
       "DATLOC.DAT:3: Bad file name: topic A names A+B.DAT, but a file name "
       "may not hold +"},
      {"two points",
       {list("A.B.C")},
       "nsa",
       Reading(".\\A.B.C") + Report("Bad file name"),
       "DATLOC.DAT:3: Bad file name: topic A names A.B.C, but a file name may "
       "hold only one point, and A.B.C holds more"},
      {"colon",
       {list("A:B.DAT")},
       "nsa",
       Reading(".\\A:B.DAT") + Report("Bad file name"),
       "DATLOC.DAT:3: Bad file name: topic A names A:B.DAT, but a colon may "
       "only follow a one-letter drive name at its start"},
      {"topic file of the byte-order mark alone", topic("\xef\xbb\xbf"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:1:1: Input past end of file: the count of terms (the file holds "
       "only its UTF-8 byte-order mark)"},
      {"a UTF-8 file counts its columns in characters",
       topic("\xef\xbb\xbf"
             "2\r\nсоль,salt\r\nмёд"),
       "nsa", Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:3:4: Input past end of file: the definition of term 2 (the "
       "count on line 1 says 2 terms, and the file ends after 1)"},
      {"term count 0", topic("0\r\na,b\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Subscript out of range"),
       "T.DAT:1:1: Subscript out of range: the count of terms (it is 0, and a "
       "topic needs at least one term)"},
      {"a word as the term count",
       topic("four\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Subscript out of range"),
       "T.DAT:1:1: Subscript out of range: the count of terms (\"four\" is not "
       "a number, so it counts as 0; a topic needs at least one term)"},
      {"term count too large", topic("99999\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Overflow"),
       "T.DAT:1:1: Overflow: the count of terms (\"99999\" is outside -32768 "
       "to 32767)"},
      {"fewer terms than the count",
       topic("12\r\na\r\n1\r\nb\r\n2\r\nc\r\n3\r\nd\r\n4\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:10:1: Input past end of file: term 5 (the count on line 1 says "
       "12 terms, and the file ends after 4)"},
      {"definition missing", topic("4\r\na,1,b,2,c,3,d"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:2:14: Input past end of file: the definition of term 4 (the "
       "count on line 1 says 4 terms, and the file ends after 3)"},
      {"topic with LF-only lines", topic("4\na\n1\nb\n2\nc\n3\nd\n4\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:10:1: Input past end of file: term 1 (the count on line 1 says 4 "
       "terms, and the file ends before the first); this file's lines end "
       "with LF alone; its fields must end with CR LF: quillory-topic fix "
       "T.DAT mends them"},
      {"one line ended with LF alone",
       topic("3\r\na\r\n1\nb\r\n2\r\nc\r\n3\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:8:1: Input past end of file: the definition of term 3 (the count "
       "on line 1 says 3 terms, and the file ends after 2); line 3 ends with "
       "LF alone, which does not end a field; fields must end with CR LF"},
      {"blank line inside the records",
       topic("4\r\na\r\n1\r\nb\r\n2\r\n  \r\nc\r\n3\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:9:1: Input past end of file: the definition of term 4 (the count "
       "on line 1 says 4 terms, and the file ends after 3); line 6 is blank, "
       "and a blank line is an empty field: every field after it comes one "
       "place later"},
      {"line that ends with a comma", topic("3\r\na,1,\r\nb,2\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:4:1: Input past end of file: the definition of term 3 (the count "
       "on line 1 says 3 terms, and the file ends after 2); line 2 ends with a "
       "comma, which makes an empty field after it: every later field comes "
       "one place later"},
      {"unclosed quotation mark",
       topic("4\r\na\r\n1\r\nb\r\n\"2\r\nc\r\n3\r\nd\r\n4\r\n"), "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:10:1: Input past end of file: term 3 (the count on line 1 says 4 "
       "terms, and the file ends after 2); the quotation mark on line 5 is "
       "never closed, so the rest of the file became one text"},
      {"end mark inside the records", topic("2\r\na\r\n1\r\nb\x1a\r\n2\r\n"),
       "nsa", Reading(".\\T.DAT") + Report("Input past end of file"),
       "T.DAT:4:2: Input past end of file: the definition of term 2 (the count "
       "on line 1 says 2 terms, and the file ends after 1); an end mark (byte "
       "1Ah, Ctrl+Z) on line 4 ends the file there"},
      {"field too long", topic("4\r\n" + std::string(32767, 'x')), "nsa",
       Reading(".\\T.DAT") + Report("Illegal function call"),
       "T.DAT:2:1: Illegal function call: term 1 (the field runs on past "
       "32,766 bytes)"},
      {"quoted field too long",
       topic("4\r\na\r\n\"runs on " + std::string(40000, 'x')), "nsa",
       Reading(".\\T.DAT") + Report("Illegal function call"),
       "T.DAT:3:1: Illegal function call: the definition of term 1 (the "
       "quotation mark on line 3 opens a text still not closed after 32,766 "
       "bytes)"},
  };
  for (const auto& c : kCases) {
    Ending ending = RunInFolder(c.files, c.keys);
    EXPECT_EQ(ending.screen, c.want) << c.name;
    // Tells a fatal end from a run that merely used up its keys, which ends with number 0.
    EXPECT_NE(ending.end.errorNumber, 0) << c.name;
    EXPECT_EQ(ending.diagnostic, "quillory: " + c.diagnostic + "\n") << c.name;
    // Every key was taken, so the prompts came first.
    ASSERT_EQ(ending.screensAtKeys.size(), c.keys.size()) << c.name;
    // The second key was read on the order question, before any file was touched. The index is in
    // range because every case has at least two keys and the sizes were just found equal.
    EXPECT_EQ(ending.screensAtKeys[1], kOrderPrompt) << c.name;
  }
}

// A topic file in a folder, found in other letter cases than the list's,
// is named as it stands on disk, from the current folder.
TEST(MainLoopFiles, FailureNamesTheFileAsFoundOnDisk) {
  // List and topic file both differ in case from the names they are looked up by. The topic
  // promises two terms and holds one, so it opens and then fails while being read, which puts its
  // own name in the diagnostic.
  Ending ending = RunInFolder({{"Datloc.Dat", "1\r\nPlants,sub/plants.dat\r\n"},
                               {"Sub/Plants.dat", "2\r\noak,A tree\r\n"}},
                              "nsa");
  EXPECT_EQ(ending.end.errorNumber, console::kInputPastEndOfFile);
  EXPECT_EQ(ending.diagnostic,
            "quillory: Sub/Plants.dat:3:1: Input past end of file: term 2 (the "
            "count on line 1 says 2 terms, and the file ends after 1)\n");
}

// The normal ends have nothing to say on standard error.
TEST(MainLoopFiles, NormalEndsHaveNoDiagnostic) {
  // No key at all stops at the sound question, and `nsa` at the first question of the review. The
  // long run answers with `a` throughout and gives `q` at the end.
  for (std::string_view keys :
       {"", "nsa", "nsaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaq"}) {
    Ending ending = RunInFolder(
        {kList, {"ANIMALS.DAT", "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n"}}, keys);
    EXPECT_EQ(ending.end.errorNumber, 0) << keys;
    EXPECT_EQ(ending.diagnostic, "") << keys;
  }
}

// A list of 20 that holds only 18 records: the records past the 18th are
// never read, and the menu scrolls the top of the banner away.
TEST(MainLoopFiles, MenuOfEighteenFromAListOfTwenty) {
  // Eighteen records under a count of 20 make the limit visible: reading a nineteenth would end
  // with `Input past end of file` before the menu came up.
  std::string list = "20\r\n";
  for (int i = 1; i <= 18; ++i) {
    list +=
        "Topic " + std::to_string(i) + "\r\nT" + std::to_string(i) + ".DAT\r\n";
  }
  // After the two prompts come keys the menu must ignore: `@` and `[`, the neighbours of A and Z;
  // `S` in both cases, one past the last topic R; and Enter. The final `r` picks topic 18. None of
  // the topic files exists, so the name in the report proves which one was chosen.
  Ending ending = RunInFolder({{"DATLOC.DAT", list}}, "ns@[Ss\rr");
  EXPECT_EQ(ending.end.errorNumber, console::kFileNotFound);
  EXPECT_EQ(ending.screen, Reading(".\\T18.DAT") + Report("File not found"));
  // Of the banner only its last line is left. With the blank lines, the heading and 18 topics, the
  // text comes to 23 lines.
  std::string menu =
      "                     A flash-card drill for the terminal\n"
      "\n"
      "\n"
      "Select a topic to review:\n"
      "\n";
  for (int i = 1; i <= 18; ++i) {
    menu += std::string(1, static_cast<char>('A' + i - 1)) + ". Topic " +
            std::to_string(i) + ".\n";
  }
  // One screen for each of the eight keys, the ignored ones included. The first two belong to the
  // prompts, so the loop below starts at 2.
  ASSERT_EQ(ending.screensAtKeys.size(), 8u);
  for (std::size_t i = 2; i < ending.screensAtKeys.size(); ++i) {
    // The same menu at all six keys: a key that is no choice neither changes the screen nor draws
    // the menu again.
    EXPECT_EQ(ending.screensAtKeys[i], menu) << "key " << i;
  }
}

// The chosen topic is read into the term table, exactly its count of
// records, before the first question waits for its answer.
TEST(MainLoopFiles, ReadsTheChosenTopic) {
  // The topic holds five records under a count of 4, and the fifth must be left unread without an
  // error. The quoted definition has a comma that must not split it.
  Ending ending = RunInFolder(
      {{"datloc.dat", "2\r\nAnimals,ANIMALS.DAT\r\nPlants,sub/plants.dat\r\n"},
       {"Sub/Plants.dat",
        "4\r\noak,\"A tree, with acorns\"\r\nrose,A flower\r\nfern,No "
        "flowers\r\n"
        "moss,Grows on stones\r\nextra,never read\r\n"}},
      "nsb");
  // The keys run out at the first question, so the run ends there without an error and the table
  // is left as the review saw it.
  EXPECT_EQ(ending.end.errorNumber, 0);
  // The line shows the path as the list spells it, slash and lower case included, although the
  // file on disk is `Sub/Plants.dat`. It is looked for in the stream because the question has
  // replaced it on the screen.
  EXPECT_NE(ending.stream.find("Reading .\\sub/plants.dat\r\n"),
            std::string::npos);
  // The table is global and is emptied when a pass starts, not when the program ends, so it can
  // still be examined here.
  const topics::TermTable& table = topics::termTable;
  // Both counts are asserted because the checks below index the tables. Entries are numbered from
  // 1, as the terms are.
  ASSERT_EQ(table.terms.Count(), 4);
  ASSERT_EQ(table.definitions.Count(), 4);
  EXPECT_EQ(table.terms[1], "oak");
  EXPECT_EQ(table.definitions[1], "A tree, with acorns");
  EXPECT_EQ(table.terms[4], "moss");
  EXPECT_EQ(table.definitions[4], "Grows on stones");
  EXPECT_NE(ending.screensAtKeys.back().find("oak"), std::string::npos);
}

// A UTF-8 list (its names in UTF-8) names a UTF-8 topic and a code page 437
// one; each file's texts reach the screen and the stream in its own
// encoding, and a byte of a UTF-8 file that is not UTF-8 shows as U+FFFD.
TEST(MainLoopFiles, Utf8AndCodePageTopicsSideBySide) {
  // A hexadecimal escape takes every hexadecimal digit after it, so the literals are split after
  // the byte-order mark; joined, the `2` of the count would become part of the last escape.
  // CAFE.DAT has no mark and is read as code page 437, where byte 82h is é.
  const std::vector<File> files = {
      {"DATLOC.DAT",
       "\xef\xbb\xbf"
       "2\r\nСлова,слова.dat\r\nCafé words,CAFE.DAT\r\n"},
      {"слова.dat",
       "\xef\xbb\xbf"
       "4\r\nво\xff"
       "да,water\r\nдом,house\r\n"
       "猫,cat\r\nψωμί,bread\r\n"},
      {"CAFE.DAT", "4\r\ncaf\x82,coffee\r\nth\x82,tea\r\nb,2\r\nc,3\r\n"},
  };
  // Both runs must show the same menu: its names come from the list, whose encoding does not
  // depend on the topic chosen afterwards.
  const std::string menu = "A. Слова.\r\nB. Café words.\r\n";
  Ending utf8 = RunInFolder(files, "nsa");
  EXPECT_EQ(utf8.end.errorNumber, 0) << console::ReportText(utf8.end);
  EXPECT_NE(utf8.stream.find(menu), std::string::npos);
  // The stray byte FFh inside the word becomes a single U+FFFD, and the letters on both sides of
  // it survive.
  EXPECT_NE(utf8.stream.find("Reading .\\слова.dat\r\nво\ufffdда:\r\n"),
            std::string::npos);
  // The encoding belongs to the loaded topic. The second run ends with the other one although the
  // list is the same UTF-8 file.
  EXPECT_EQ(topics::termTable.encoding, text::TextEncoding::Utf8);

  Ending codePage = RunInFolder(files, "nsb");
  EXPECT_EQ(codePage.end.errorNumber, 0) << console::ReportText(codePage.end);
  EXPECT_NE(codePage.stream.find(menu), std::string::npos);
  // The stream carries the byte 82h unchanged, without turning it into UTF-8, even though the list
  // was UTF-8.
  EXPECT_NE(codePage.stream.find("Reading .\\CAFE.DAT\r\ncaf\x82:\r\n"),
            std::string::npos);
  EXPECT_EQ(topics::termTable.encoding, text::TextEncoding::CodePage437);
  // The fake's screen text puts `?` where the stream has the byte 82h, so the two are checked
  // differently.
  EXPECT_NE(codePage.screensAtKeys.back().find("caf?:"), std::string::npos);
}

// A topic whose file is the list itself reads the list's records as terms:
// the list is closed before the topic is opened.
TEST(MainLoopFiles, TopicFileMayBeTheList) {
  // The count serves twice, as four topics and then as four terms. Only the first record is a
  // topic that gets opened; the others are there to complete the count.
  Ending ending = RunInFolder(
      {{"DATLOC.DAT", "4\r\nSelf,DATLOC.DAT\r\nb,2\r\nc,3\r\nd,4\r\n"}}, "nsa");
  EXPECT_EQ(ending.end.errorNumber, 0);
  ASSERT_EQ(topics::termTable.terms.Count(), 4);
  EXPECT_EQ(topics::termTable.terms[1], "Self");
  EXPECT_EQ(topics::termTable.definitions[1], "DATLOC.DAT");
  // The last record was read as well, so the second reading began again at the top of the file and
  // went through all of it.
  EXPECT_EQ(topics::termTable.definitions[4], "4");
}

// Answers what each screen asks: the prompts, the menu's first topic, every
// question with the letter of the asked term's own definition, and the repeat
// prompt with R the first time (after `BetweenPasses` has run) and Q then.
class SessionBackend : public testing_fakes::FakeBackend {
 public:
  // Must be set before the run, since calling an empty `std::function` throws. It is called while
  // the first repeat prompt waits, before R is handed over, so its changes are on disk when the
  // second pass opens its files.
  std::function<void()> BetweenPasses;
  // Both the tally a test can check and the state that chooses between R and Q.
  int repeatPrompts = 0;
  std::vector<std::string> questions;  // each question screen

  void Show(const console::Screen& screen,
            std::string_view streamBytes) override {
    // `Answer` reads the screen through this pointer, so the screen shown last must still exist
    // when a key is waited for, and one must have been shown before the first such wait.
    shown = &screen;
    FakeBackend::Show(screen, streamBytes);
  }
  // A timeout of 0 only looks whether a key is there and must not produce one, or an answer would
  // be given to a screen that has not asked yet. A read that waits gets one answer, made from the
  // screen as it is at that moment, and only when no key is left over.
  console::KeyRead ReadKey(int timeoutMs) override {
    if (timeoutMs != 0 && keys.empty()) keys.push_back(Answer());
    return FakeBackend::ReadKey(timeoutMs);
  }

 private:
  std::string Answer() {
    std::string screen = console::ScreenText(*shown);
    // The prompts are told apart by the choices in their last line, so their order does not matter
    // here.
    if (screen.ends_with("(y/N)\n")) return "n";
    if (screen.ends_with("(r/S)\n")) return "s";
    if (screen.find("Select a topic") != std::string::npos) return "a";
    if (screen.ends_with("(Q/r)\n")) {
      // The count is compared before it goes up: 0 at the first prompt falls through to R, 1 at
      // the second gives Q. Without the Q the run would never end.
      if (repeatPrompts++ > 0) return "q";
      BetweenPasses();
      return "r";
    }
    // Any screen that is neither a prompt, the menu nor a question gets a space to move it on.
    // Only real questions go into `questions`.
    if (!screen.ends_with("Which choice is most correct?\n")) return " ";
    questions.push_back(screen);
    // A question opens with the term and a colon at the end of the line. If there were none, the
    // whole screen would be taken as the term, nothing would match and the failure below would be
    // recorded.
    std::string term = screen.substr(0, screen.find(":\n"));
    const topics::TermTable& table = topics::termTable;
    for (int i = 1; i <= table.terms.Count(); ++i) {
      // The search goes on after a matching term whose definition is not among the choices, so a
      // later term spelled the same way still gets its turn.
      if (table.terms[i] != term) continue;
      for (char letter : std::string_view("ABCD")) {
        // The row is looked for with a newline on both sides, as in `A:  first meaning`. A
        // definition that is only the beginning of a longer choice therefore does not match it.
        std::string row =
            std::string(1, letter) + ":  " + std::string(table.definitions[i]);
        if (screen.find("\n" + row + "\n") != std::string::npos) {
          return std::string(1, letter);
        }
      }
    }
    // This marks the test as failed without stopping it; the key after it lets the session carry
    // on to its end.
    ADD_FAILURE() << "no choice answers " << term;
    return "a";
  }

  // Not owned, and null until the first `Show`.
  const console::Screen* shown = nullptr;
};

// R at the repeat prompt starts a pass from the beginning: the sound and order
// questions again, the menu, and the files read anew from the disk, so an
// edit made between the passes shows.
TEST(MainLoopFiles, RepeatReadsTheFilesAgainAndAsksAgain) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", "1\r\nOne,ONE.DAT\r\n");
  // A topic of one term is enough: each pass then asks a single question, which the sizes below
  // rely on.
  folder.Write("ONE.DAT", "1\r\nword,first meaning\r\n");
  testing_fakes::InFolder in(folder.Path());
  FakeConsole fake;
  SessionBackend backend;
  backend.BetweenPasses = [&] {
    // The list is pointed at a new file while ONE.DAT stays as it was. A second pass that kept the
    // old list would still find ONE.DAT and ask for `first meaning`.
    folder.Write("DATLOC.DAT", "1\r\nOne,TWO.DAT\r\n");
    folder.Write("TWO.DAT", "1\r\nword,second meaning\r\n");
  };
  // From here the console draws on and reads from `backend`, so screens, stream and questions are
  // taken from it and not from `fake.backend`.
  fake.console.backend = &backend;
  console::ProgramEnd end = testing_fakes::RunUntilEnd(MainLoop);
  EXPECT_EQ(end.errorNumber, 0);
  EXPECT_EQ(backend.repeatPrompts, 2);
  // Counts the screens on which a key was taken and that hold the text. Two means once in each
  // pass, with every prompt satisfied by its first key.
  auto shown = [&](const std::string& text) {
    return std::count_if(backend.screensAtKeys.begin(),
                         backend.screensAtKeys.end(),
                         [&](const std::string& screen) {
                           return screen.find(text) != std::string::npos;
                         });
  };
  EXPECT_EQ(shown("Do you want the sound turned on?"), 2);
  EXPECT_EQ(shown("How do you want the terms to be defined?"), 2);
  EXPECT_EQ(shown("Select a topic to review:"), 2);
  // One question for each pass. The sizes are asserted because the next lines index the list.
  ASSERT_EQ(backend.questions.size(), 2u);
  EXPECT_NE(backend.questions[0].find("first meaning"), std::string::npos);
  EXPECT_NE(backend.questions[1].find("second meaning"), std::string::npos);
  EXPECT_NE(backend.stream.find("Reading .\\TWO.DAT"), std::string::npos);
}

// Every topic of the examples opens from the menu and reads whole: as many
// terms as its count, none of them and no definition empty.
TEST(MainLoopFiles, EveryExampleTopicOpens) {
  testing_fakes::InFolder in(QUILLORY_SOURCE_DIR "/examples");
  for (char letter : std::string_view("abcdef")) {
    // A new console for each topic, so no keys or screens carry over. The keys end after the
    // menu's choice, and the run stops at the first question with the topic loaded.
    FakeConsole fake;
    fake.Type(std::string("ns") + letter);
    console::ProgramEnd end = testing_fakes::RunUntilEnd(MainLoop);
    EXPECT_EQ(end.errorNumber, 0) << letter << ": " << console::ReportText(end);
    const topics::TermTable& table = topics::termTable;
    // Stricter than the program, which accepts a topic with a single term.
    EXPECT_GE(table.terms.Count(), 4) << letter;
    for (int i = 1; i <= table.terms.Count(); ++i) {
      // An empty field is the trace of a blank line or a stray comma, after which every later
      // field lands one place off. The file can still be read without an error, so only this check
      // would show it.
      EXPECT_FALSE(table.terms[i].empty()) << letter << " term " << i;
      EXPECT_FALSE(table.definitions[i].empty())
          << letter << " definition " << i;
      // The marks around a quoted field are not part of its text, so one left in a definition
      // points to a quotation that was not read as such.
      EXPECT_EQ(table.definitions[i].find('"'), std::string::npos)
          << letter << " " << i;
    }
  }
}

}  // namespace
}  // namespace control
