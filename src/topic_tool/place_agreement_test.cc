// One place for one byte: the program's standard-error line, check and
// import name the same line and column of a topic list, whatever its lines
// end with.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/program_end.h"
#include "control/main_loop.h"
#include "testing/fake_console.h"
#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

const std::string kFourCards = "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n";

// "FILE:LINE:COLUMN" of the first line of `out` that holds `words`, the
// place being all before ": " + `level`; "" when none does.
std::string PlaceIn(const std::string& out, const std::string& level,
                    const std::string& words) {
  // Without a final newline `end` is npos; the substr then runs to the end of the text, and `at`
  // is set to the size to stop the loop.
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    // A place has colons but no blank after them, so cutting at ": " and the level keeps
    // FILE:LINE:COLUMN whole.
    std::size_t cut = line.find(": " + level);
    if (cut != std::string::npos && line.find(words) != std::string::npos)
      return line.substr(0, cut);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return "";
}

// The place of the program's standard-error line: "quillory: PLACE: ...".
std::string ProgramPlace() {
  testing_fakes::FakeConsole fake;
  fake.Type("nsA");
  console::ProgramEnd end = testing_fakes::RunUntilEnd(control::MainLoop);
  std::string line = console::DiagnosticLine(end);
  std::string prefix = "quillory: ";
  // The odd line is handed back inside the result, so the failed comparison shows what the program
  // printed.
  if (!line.starts_with(prefix)) return "(no place: " + line + ")";
  line = line.substr(prefix.size());
  return line.substr(0, line.find(": "));
}

// One way of ending lines and fields, with the place that each reporter must give for it.
struct ListCase {
  const char* what;
  std::string list;
  const char* place;
};

// 19 topics, the one the menu does not show named "Hidden", each record
// from `record(i)` and the last line from `last`.
template <typename Record>
std::string NineteenTopics(const std::string& first, Record record,
                           const std::string& last) {
  std::string list = first;
  // Makes 17 records; `last` brings the 18th and 19th, so a case can put both on one line.
  for (int i = 1; i <= 17; ++i) list += record(i);
  return list + last;
}

std::string Numbered(const char* pattern, int i) {
  std::string text = pattern;
  // The pattern must hold a '#': without one, find gives npos and replace throws. "T#,T.DAT,\n"
  // with 3 gives "T3,T.DAT,\n".
  text.replace(text.find('#'), 1, std::to_string(i));
  return text;
}

// The topic list of a case, the topic it names and a deck to import.
void WriteFolder(testing_fakes::TempFolder& folder, const std::string& list) {
  // Each case replaces only the list; the topic file and the four-card deck stay the same, so a
  // differing place comes from the list's bytes.
  folder.Write("DATLOC.DAT", list);
  folder.Write("T.DAT", kFourCards);
  folder.Write("deck.tsv", "a\t1\nb\t2\nc\t3\nd\t4\n");
}

TEST(PlaceAgreement, CheckAndImportNameOneTopicAtOnePlace) {
  const ListCase kCases[] = {
      {"CR LF",
       NineteenTopics(
           "19\r\n", [](int i) { return Numbered("T#\r\nT.DAT\r\n", i); },
           "T18\r\nT.DAT\r\nHidden\r\nH.DAT\r\n"),
       "DATLOC.DAT:38:1"},
      {"CR alone",
       NineteenTopics(
           "19\r", [](int i) { return Numbered("T#\rT.DAT\r", i); },
           "T18\rT.DAT\rHidden\rH.DAT\r"),
       "DATLOC.DAT:38:1"},
      {"LF alone, the fields ended by commas",
       NineteenTopics(
           "19,\n", [](int i) { return Numbered("T#,T.DAT,\n", i); },
           "T18,T.DAT,\nHidden,H.DAT\n"),
       "DATLOC.DAT:19:11"},
      {"mixed, two topics on the last line",
       NineteenTopics(
           "19\r\n",
           [](int i) {
             // Odd topics take two lines and even ones one: 9 * 2 + 8 is 26, and with the count's
             // line the last line is the 28th.
             return Numbered(i % 2 ? "T#\rT.DAT\r\n" : "T#,T.DAT,\n", i);
           },
           "T18,T.DAT,Hidden,H.DAT\r"),
       "DATLOC.DAT:28:11"},
      {"UTF-8: a column is a character, and the mark none",
       NineteenTopics(
           "\xEF\xBB\xBF"
           "19\r\n",
           [](int i) { return Numbered("T#\r\nT.DAT\r\n", i); },
           "\xC3\x9Cn\xC3\xAF,T.DAT,Hidden,H.DAT\r\n"),
       "DATLOC.DAT:36:11"},
  };
  for (const ListCase& c : kCases) {
    testing_fakes::TempFolder folder;
    // Declared after `folder`, so it is destroyed before the folder it was given.
    testing_fakes::InFolder in(folder.Path());
    WriteFolder(folder, c.list);
    const std::string kHidden = "the menu shows the first 18 topics";
    std::string check = testing_fakes::RunTopicTool({"check"}).out;
    EXPECT_EQ(PlaceIn(check, "warning", kHidden), c.place) << c.what;
    // Importing under the name Hidden draws two warnings, one for a topic the menu does not show
    // and one for the shared name, and both must point at the same record.
    std::string import =
        testing_fakes::RunTopicTool({"import", "deck.tsv", "--name", "Hidden"})
            .err;
    EXPECT_EQ(PlaceIn(import, "warning", kHidden), c.place) << c.what;
    EXPECT_EQ(PlaceIn(import, "warning", "has the same name"), c.place)
        << c.what;
  }
}

TEST(PlaceAgreement, TheProgramCheckAndImportNameOneFailureAtOnePlace) {
  // Each count says 3 while two records follow, so reading fails where the third name should
  // start: after five whole lines at 6:1, or, when a comma ends the text, just past it at 3:9. The
  // UTF-8 line holds 16 characters in 18 bytes, hence 2:17.
  const ListCase kCases[] = {
      {"CR LF", "3\r\nA\r\nT.DAT\r\nB\r\nT.DAT\r\n", "DATLOC.DAT:6:1"},
      {"CR alone", "3\rA\rT.DAT\rB\rT.DAT\r", "DATLOC.DAT:6:1"},
      {"LF alone, the fields ended by commas", "3,\nA,T.DAT,\nB,T.DAT,",
       "DATLOC.DAT:3:9"},
      {"mixed", "3\r\nA\rT.DAT,\nB,T.DAT\r", "DATLOC.DAT:5:1"},
      {"UTF-8, the failure after characters of two bytes",
       "\xEF\xBB\xBF"
       "3\r\n\xC3\x9C,T.DAT,B\xC3\xA9,T.DAT",
       "DATLOC.DAT:2:17"},
  };
  for (const ListCase& c : kCases) {
    testing_fakes::TempFolder folder;
    testing_fakes::InFolder in(folder.Path());
    WriteFolder(folder, c.list);
    const std::string kFailure = "Input past end of file";
    // The program stops on its own with this failure, while check writes it to its output and
    // import to its errors; all three are held to the one expected place.
    EXPECT_EQ(ProgramPlace(), c.place) << c.what;
    std::string check = testing_fakes::RunTopicTool({"check"}).out;
    EXPECT_EQ(PlaceIn(check, "error", kFailure), c.place) << c.what;
    std::string import =
        testing_fakes::RunTopicTool({"import", "deck.tsv", "--name", "New"})
            .err;
    EXPECT_EQ(PlaceIn(import, "error", kFailure), c.place) << c.what;
  }
}

}  // namespace
}  // namespace topic_tool
