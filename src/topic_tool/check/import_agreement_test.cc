// import against check: for decks whose topics check finds something in,
// import tells the finding check prints first and as many in all as check
// then counts in the topic it wrote.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topic_tool/decks/deck_reader.h"

namespace topic_tool {
namespace {

using testing_fakes::RunTopicTool;

// Every finding these decks bring must be a warning: CheckedWarnings reads only the warning count,
// and the note ToldFindings reads puts errors first when there are any.
struct DeckCase {
  const char* what;
  std::string deck;
  int findings;  // as check counts them
};

// All cards share one definition, so each card after the first repeats it: five cards give four
// repeats besides their five tall screens.
std::string Cards(int count, const std::string& definition) {
  std::string deck;
  for (int i = 1; i <= count; ++i)
    deck += "term " + std::to_string(i) + "\t" + definition + "\n";
  return deck;
}

// The number stands at the front so that the definitions still differ once cut or padded to
// `length`; a length too short to hold it would make them repeats and add findings.
std::string Numbered(int count, std::size_t length) {
  std::string deck;
  for (int i = 1; i <= count; ++i) {
    std::string definition = "meaning " + std::to_string(i) + " ";
    definition.resize(length, 'x');
    deck += "term " + std::to_string(i) + "\t" + definition + "\n";
  }
  return deck;
}

// Each repeat after the first counts: gato twice is one and dog three times is two, hence 3. Apart
// from the deck that tests it, each has at least four cards, or the finding for too few would be
// added.
const DeckCase kCases[] = {
    {.what = "nothing to find",
     .deck = "perro\tdog\ngato\tcat\npez\tfish\nrana\tfrog\n",
     .findings = 0},
    {.what = "too few cards for a question's choices",
     .deck = "perro\tdog\ngato\tcat\n",
     .findings = 1},
    {.what = "one definition twice",
     .deck = "perro\tdog\ngato\tcat\npez\tfish\nrana\tcat\n",
     .findings = 1},
    {.what = "a term twice and a definition three times",
     .deck = "perro\tdog\ngato\tcat\ngato\tfeline\npez\tdog\nrana\tdog\n",
     .findings = 3},
    {.what = "control bytes the drill acts on",
     .deck = "perro\tdog\x07\ngato\t\x1b[1mcat\npez\tfi\x0csh\nrana\tfrog\n",
     .findings = 3},
    {.what = "control bytes deep in long texts, where they are looked for "
             "sixteen and eight bytes at a time",
     .deck = "perro\tthe dog, which barks at the \x07 door all day\n"
             "gato\tthe cat, which sleeps all day by the \x0c fire\n"
             "pez\tthe fish, which swims all day in circles\n"
             "rana\tthe frog, which sits all day on a leaf\n",
     .findings = 2},
    {.what = "every question screen taller than the screen",
     .deck = Numbered(6, 600),
     .findings = 6},
    {.what = "tall screens and repeats together",
     .deck = Cards(5, std::string(500, 'y')),
     .findings = 5 + 4},
    {.what = "an exported deck with line breaks in quoted texts",
     .deck = std::string(kExportMarker) +
             "\n\"two\nlines\"\tone\nb\t\"x\ny\"\nc\td\ne\tf\n",
     .findings = 2},
};

// The count in check's summary line: "..., N warning(s)".
int CheckedWarnings(const std::string& out) {
  // The summary is printed last, so the last comma is its own even when findings hold commas; atoi
  // stops at the blank after the number. Without a comma, -1 matches no case.
  std::size_t comma = out.rfind(", ");
  return comma == std::string::npos ? -1 : std::atoi(out.c_str() + comma + 2);
}

// The findings import says check finds in T.DAT: told one by one, or in
// all by its note.
int ToldFindings(const std::string& err) {
  const std::string note = "T.DAT: note: check finds ";
  // Looked for first, because beside the note import tells only the first finding: with nine
  // findings, counting lines would give two.
  std::size_t at = err.find(note);
  if (at != std::string::npos) return std::atoi(err.c_str() + at + note.size());
  int told = 0;
  // Only a name at the start of a line counts, not one inside a message.
  for (at = err.find("T.DAT:"); at != std::string::npos;
       at = err.find("T.DAT:", at + 1))
    told += at == 0 || err[at - 1] == '\n';
  return told;
}

TEST(ImportAgreesWithCheck, TheCountAndTheFirstFinding) {
  for (const DeckCase& c : kCases) {
    testing_fakes::TempFolder folder;
    testing_fakes::InFolder in(folder.Path());
    folder.Write("deck.tsv", c.deck);
    testing_fakes::ToolRun imported =
        RunTopicTool({"import", "deck.tsv", "--name", "T", "--file", "T.DAT"});
    ASSERT_EQ(imported.status, 0) << c.what << "\n" << imported.err;
    // Naming the file keeps findings about the folder and the topic list out of the count.
    testing_fakes::ToolRun checked = RunTopicTool({"check", "T.DAT"});
    EXPECT_EQ(CheckedWarnings(checked.out), c.findings) << c.what;
    EXPECT_EQ(ToldFindings(imported.err), c.findings) << c.what << "\n"
                                                      << imported.err;
    // Without findings, check's first line is its summary, which import does not print.
    if (c.findings == 0) continue;
    std::string first = checked.out.substr(0, checked.out.find('\n') + 1);
    EXPECT_NE(imported.err.find(first), std::string::npos)
        << c.what << "\n"
        << first << imported.err;
  }
}

}  // namespace
}  // namespace topic_tool
