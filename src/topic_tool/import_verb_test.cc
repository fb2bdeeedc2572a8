/*
 * Runs the tool's commands, chiefly `import`, with real files in a temporary folder and compares
 * exit status, messages and what is left on disk with literal expectations. A test writes a deck,
 * passes the command's words to RunTopicTool and then reads the topic file and DATLOC.DAT back, as
 * raw bytes or through the field reader. Files stay between the runs of one test, so later runs
 * build on the list and topics earlier ones left. FileBytes gives an empty string for a file that
 * is not there, which several tests use to show that nothing was written. Line and column numbers
 * in the expected messages follow from the literal decks, so changing a deck means counting them
 * anew.
 */
#include "topic_tool/import_verb.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "testing/topic_texts.h"
#include "topic_tool/decks/deck_reader.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/tool.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;
using Cards = std::vector<std::pair<std::string, std::string>>;

// The framework builds a new fixture for each test, so no test sees another's files. Commands are
// given bare file names, which works because the temporary folder is the current one while the
// fixture lives.
class ImportTest : public ::testing::Test {
 protected:
  // Writes `bytes` as the source file, then runs the import on it. A second call with the same
  // source name writes over the first deck, while the topics and the list made so far stay.
  ToolRun Import(const std::string& bytes,
                 std::vector<std::string> options = {},
                 const std::string& source = "deck.tsv") {
    folder.Write(source, bytes);
    // The verb and the source go in front, so {"--name", "Q"} becomes import deck.tsv --name Q.
    options.insert(options.begin(), {"import", source});
    return RunTopicTool(options);
  }

  // The cards as the program's field reader reads them.
  Cards Topic(const std::string& fileName) {
    // Terms and definitions come as two parallel lists, paired here by index; there must be a
    // definition for each term. Texts come back in the file's own bytes, so á in a code page 437
    // topic is \xA0 in the expectations.
    testing_fakes::TopicTexts topic = testing_fakes::ReadTopicNamed(fileName);
    Cards cards;
    for (std::size_t i = 0; i < topic.terms.size(); ++i)
      cards.emplace_back(topic.terms[i], topic.definitions[i]);
    return cards;
  }

  // The records as (topic name, file name), in the order of the list. They are read from the disk
  // on each call, so they show what the last run left there.
  std::vector<std::pair<std::string, std::string>> List() {
    DataFileText list =
        testing_fakes::ReadTopicList(FileBytes("DATLOC.DAT"), "DATLOC.DAT");
    std::vector<std::pair<std::string, std::string>> records;
    for (std::size_t i = 0; i < list.seconds.size(); ++i)
      records.emplace_back(list.firsts[i].Text(), list.seconds[i].Text());
    return records;
  }

  // A folder is walked in no fixed order, so the names are sorted, by byte value: capitals come
  // before small letters, as in DATLOC.DAT, deck.tsv, old.dat. Hidden names are included, so a
  // comparison with the whole list also fails when a temporary .quillory-topic.* file is left
  // behind.
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay declared before `in`, which is built from its path and is destroyed first.
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in{folder.Path()};
};

// Four cards are enough to fill a question's four choices, so this deck brings no warning of its
// own. Its á is two bytes in UTF-8 but has a code page 437 form, so the topic need not be written
// in UTF-8.
const std::string kFourCards =
    "perro\tdog\ngato\tcat\npájaro\tbird\npez\tfish\n";

// The plain case, compared byte for byte. The file name is the first eight letters of the name
// without its space, in capitals: "Spanish animals" gives SPANISHA.
TEST_F(ImportTest, MakesTheTopicFileAndTheList) {
  ToolRun run = Import(kFourCards, {"--name", "Spanish animals"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "quillory-topic: 4 cards written to SPANISHA.DAT (code page 437), "
            "topic A \"Spanish animals\" of DATLOC.DAT; 0 warnings\n");
  // The count comes first, then term and definition on lines of their own, each ended by CR LF.
  // The á of the source becomes the single byte A0.
  EXPECT_EQ(FileBytes("SPANISHA.DAT"),
            "4\r\nperro\r\ndog\r\ngato\r\ncat\r\np\xA0jaro\r\nbird\r\npez\r\nfi"
            "sh\r\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"),
            "1\r\nSpanish animals\r\nSPANISHA.DAT\r\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"DATLOC.DAT", "SPANISHA.DAT",
                                               "deck.tsv"}));
}

// Without --name the topic is called after the source file, without its extension. SPANISHV.DAT is
// taken, so the name is cut to six letters and numbered: ~1 for the first run, ~2 for the second.
// "Datloc" would give the list's own file name and is numbered too, though no topic uses it.
TEST_F(ImportTest, ANameFromTheSourceAndFreeFileNames) {
  folder.Write("spanishv.dat", "x");  // taken in any letter case
  ASSERT_EQ(Import(kFourCards, {}, "Spanish verbs.tsv").status, 0);
  ASSERT_EQ(Import(kFourCards, {}, "Spanish verbs.tsv").status, 0);
  ASSERT_EQ(Import(kFourCards, {"--name", "Datloc"}).status, 0);
  ASSERT_EQ(Import(kFourCards, {"--name", "日本語"}).status, 0);
  // The list was begun with plain names and is not UTF-8, so the three Japanese characters become
  // three question marks, and with no letter left for a file name TOPIC.DAT is used. The
  // backslashes keep the compiler from seeing a trigraph in the literal.
  EXPECT_EQ(List(), (std::vector<std::pair<std::string, std::string>>{
                        {"Spanish verbs", "SPANIS~1.DAT"},
                        {"Spanish verbs", "SPANIS~2.DAT"},
                        {"Datloc", "DATLOC~1.DAT"},
                        {"?\?\?", "TOPIC.DAT"}}));
}

// Three tries at the same file: without --force it is refused because it exists, with --force
// because a topic of the list is in it, and --replace then writes it. The list says OLD.DAT and
// the disk old.dat, so each step also depends on names matching in any letter case.
TEST_F(ImportTest, AnExistingTopicFileOnlyWithForce) {
  folder.Write("DATLOC.DAT", "1\r\nOld\r\nOLD.DAT\r\n");
  folder.Write("old.dat", "1\r\na\r\nb\r\n");
  ToolRun refused = Import(kFourCards, {"--file", "OLD.DAT"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "OLD.DAT: error: the file exists; --force replaces it\n"
            "quillory-topic: no topic written (1 error)\n");
  EXPECT_EQ(FileBytes("old.dat"), "1\r\na\r\nb\r\n");

  // A listed topic is no free file: --replace says which topic goes.
  ToolRun forced = Import(kFourCards, {"--file", "OLD.DAT", "--force"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.err,
            "OLD.DAT: error: topic A of the list is in this file; --replace A "
            "writes over it and keeps its place\n"
            "quillory-topic: no topic written (1 error)\n");
  EXPECT_EQ(FileBytes("old.dat"), "1\r\na\r\nb\r\n");

  // The topic is chosen by its name here; other tests choose it by its letter.
  ToolRun replaced = Import(kFourCards, {"--replace", "Old"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(
      replaced.err,
      "DATLOC.DAT: note: topic A is to be replaced; the list keeps its place "
      "and name\n");
  EXPECT_EQ(replaced.out,
            "quillory-topic: 4 cards written to OLD.DAT (code page 437), "
            "topic A \"Old\" of DATLOC.DAT; 0 warnings\n");
  EXPECT_EQ(Topic("OLD.DAT").size(), 4u);
  // A replaced topic is already listed, so WriteFiles skips the list and its bytes stay the same.
  EXPECT_EQ(FileBytes("DATLOC.DAT"), "1\r\nOld\r\nOLD.DAT\r\n");
  // The cards landed in old.dat itself: a second file spelled OLD.DAT would show up here.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DATLOC.DAT", "deck.tsv", "old.dat"}));
}

// Status 2 is for a command line that cannot be understood, and the usage text follows the error;
// status 1 is for a well-formed command that could not be carried out.
TEST_F(ImportTest, UsageAndNameErrors) {
  struct {
    std::vector<std::string> words;
    int status;
    std::string firstLine;
  } cases[] = {
      {{}, 2, "quillory-topic: error: no verb"},
      {{"import"}, 2, "quillory-topic: error: no SOURCE"},
      {{"import", "a", "b"}, 2, "quillory-topic: error: more than one SOURCE"},
      {{"import", "deck.tsv", "--colour"},
       2,
       "quillory-topic: error: unknown option --colour"},
      {{"import", "deck.tsv", "--format", "xls"},
       2,
       "quillory-topic: error: --format is tsv, csv, anki or kvtml"},
      {{"import", "deck.tsv", "--encoding=latin1"},
       2,
       "quillory-topic: error: --encoding is auto, cp437 or utf8"},
      {{"import", "deck.tsv", "--name"},
       2,
       "quillory-topic: error: --name needs a value"},
      {{"import", "deck.tsv", "--swap=yes"},
       2,
       "quillory-topic: error: --swap takes no value"},
      {{"verify"}, 2, "quillory-topic: error: unknown verb verify"},
      {{"import", "deck.tsv", "--replace", "A", "--file", "A.DAT"},
       2,
       "quillory-topic: error: --replace keeps the topic's file and name; "
       "leave out --file and --name"},
      {{"import", "deck.tsv", "--separator="},
       2,
       "quillory-topic: error: --separator needs a text that is not empty"},
      {{"import", "deck.tsv", "--replace", "Z"},
       1,
       "DATLOC.DAT: error: --replace Z: there is no topic list (DATLOC.DAT) "
       "in this folder"},
      {{"export", "A", "--format", "anki"},
       2,
       "quillory-topic: error: --format is tsv, csv or kvtml"},
      {{"import", "missing.tsv"},
       1,
       "missing.tsv: error: cannot be read: No such file or directory"},
      {{"import", "deck.tsv", "--file", "a,b.DAT"},
       1,
       "quillory-topic: error: --file a,b.DAT: Bad file name"},
      {{"import", "deck.tsv", "--file", "SUB/A.DAT"},
       1,
       "quillory-topic: error: --file SUB/A.DAT: a topic file name here is "
       "ASCII, without a folder"},
      {{"import", "deck.tsv", "--file", "A.B.DAT"},
       1,
       "quillory-topic: error: --file A.B.DAT: Bad file name"},
  };
  // The deck has to exist, so that the cases about --file and --replace get past reading the
  // source and fail for the reason they name.
  folder.Write("deck.tsv", kFourCards);
  for (const auto& c : cases) {
    ToolRun run = RunTopicTool(c.words);
    EXPECT_EQ(run.status, c.status) << c.firstLine;
    // The lines after the first, such as the usage text, are left out of the comparison.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    if (c.status == 2) {
      EXPECT_NE(run.err.find("usage: quillory-topic import SOURCE"),
                std::string::npos);
    }
  }
  // One look after the loop is enough: a file written by any of the cases would still be here.
  EXPECT_EQ(Files(), std::vector<std::string>{"deck.tsv"});
}

// Help that was asked for goes to the output with status 0, unlike the usage text after an error,
// which goes to the error stream with status 2.
TEST_F(ImportTest, HelpAndVersion) {
  ToolRun help = RunTopicTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(
      help.out.substr(0, help.out.find('\n')),
      "usage: quillory-topic import SOURCE [--name NAME] [--file NAME.DAT] "
      "[--format tsv|csv|anki]");
  EXPECT_EQ(RunTopicTool({"--version"}).out, "quillory-topic 2.0\n");
}

// Takes the number of cards and the length of a text to just past their limits. All imports but
// the first must fail without leaving a file.
TEST_F(ImportTest, LimitsOfATopic) {
  // Too few cards is a warning, not an error. It names THREE.DAT, not deck.tsv, because it comes
  // from the findings on the topic as written.
  ToolRun three = Import("a\tb\nc\td\ne\tf\n", {"--name", "Three"});
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(three.err,
            "THREE.DAT:1:1: warning: only 3 terms: each question shows four "
            "choices, so some stay empty\n");

  // Two empty lines are rows without a term or a definition, so the deck has no card at all.
  ToolRun none = Import("\n\n", {"--name", "None"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(
      none.err.substr(0, none.err.find('\n')),
      "deck.tsv: error: no cards: no row holds both a term and a definition");

  std::string many;
  for (int i = 0; i < 32768; ++i) many += "t" + std::to_string(i) + "\td\n";
  ToolRun tooMany = Import("\n" + many, {"--name", "Many"});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_EQ(tooMany.err.substr(0, tooMany.err.find('\n')),
            "deck.tsv:32769:1: error: card 32,768: a topic holds at most "
            "32,767 cards");
  // Swapped, the last card of an export has no term field: its place is
  // that of its definition.
  std::string exported = std::string(kExportMarker) + "\n";
  for (int i = 0; i < 32767; ++i) exported += "t" + std::to_string(i) + "\td\n";
  ToolRun swapped = Import(exported + "last\n", {"--name", "Many", "--swap"});
  EXPECT_EQ(swapped.status, 1);
  EXPECT_EQ(swapped.err,
            "deck.tsv:32769:1: error: card 32,768: a topic holds at most "
            "32,767 cards\n"
            "quillory-topic: no topic written (1 error)\n");

  std::string longest(32766, 'x');
  ToolRun tooLong = Import(kFourCards + "long\t" + longest + "\nquoted\tx," +
                               longest.substr(2) + "\n",
                           {"--name", "Long"});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_EQ(
      tooLong.err,
      "deck.tsv:6:8: error: this text is 32766 bytes; a topic's texts hold at "
      "most 32765 (when quoted)\n"
      "quillory-topic: no topic written (1 error)\n");
  // THREE.DAT and the list come from the first import; the failed ones added nothing.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DATLOC.DAT", "THREE.DAT", "deck.tsv"}));
}

// The list counts 18 topics but holds a nineteenth record that the count leaves out. The new topic
// has to go between the counted records and that one: put at the end, it would leave "Uncounted"
// as topic 19.
TEST_F(ImportTest, TheMenuShowsEighteenTopics) {
  std::string list = "18\r\n";
  for (int i = 1; i <= 18; ++i)
    list += "T" + std::to_string(i) + "\r\nT" + std::to_string(i) + ".DAT\r\n";
  list += "Uncounted\r\nU.DAT\r\n";
  folder.Write("DATLOC.DAT", list);
  ToolRun run = Import(kFourCards, {"--name", "Nineteenth"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err,
      "DATLOC.DAT:38:1: warning: the menu shows the first 18 topics; it will "
      "not show topic 19 \"Nineteenth\"\n");
  EXPECT_EQ(run.out,
            "quillory-topic: 4 cards written to NINETEEN.DAT (code page 437), "
            "topic 19 "
            "(past the menu) \"Nineteenth\" of DATLOC.DAT; 1 warning\n");
  std::string after = FileBytes("DATLOC.DAT");
  // Cutting two characters off the old list removes the "18"; the rest up to "Uncounted" must be
  // kept byte for byte, with the new record following it.
  EXPECT_EQ(after, "19" + list.substr(2, list.find("Uncounted") - 2) +
                       "Nineteenth\r\nNINETEEN.DAT\r\nUncounted\r\nU.DAT\r\n");
}

TEST_F(ImportTest, ABrokenListIsLeftAlone) {
  const std::string broken = "3\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n";
  folder.Write("DATLOC.DAT", broken);
  ToolRun run = Import(kFourCards, {"--name", "New"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "DATLOC.DAT:6:1: error: Input past end of file: the name of topic 3 "
      "(the count on line 1 says 3 topics, and the file ends after 2)\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), broken);
  EXPECT_EQ(Files(), (std::vector<std::string>{"DATLOC.DAT", "deck.tsv"}));
}

// With no encoding asked for, a single character without a code page 437 form turns the whole file
// to UTF-8, and the summary names the first such character. The list is encoded on its own
// account, by the topic names in it.
TEST_F(ImportTest, EncodingsOfTopicAndList) {
  ToolRun utf8 =
      Import("мама\tmother\nпапа\tfather\nсын\tson\nдочь\tdaughter\n",
             {"--name", "Семья"});
  EXPECT_EQ(utf8.status, 0) << utf8.err;
  EXPECT_EQ(
      utf8.out,
      "quillory-topic: 4 cards written to TOPIC.DAT (UTF-8: U+043C 'м' on line "
      "1, column 1 has no code page 437 form), topic A \"Семья\" of "
      "DATLOC.DAT; "
      "0 warnings\n");
  // Three bytes of byte order mark, then the count line of three bytes.
  EXPECT_EQ(FileBytes("TOPIC.DAT").substr(0, 6),
            "\xEF\xBB\xBF"
            "4\r\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"),
            "\xEF\xBB\xBF"
            "1\r\nСемья\r\nTOPIC.DAT\r\n");

  // The list keeps its encoding: a later topic's name is written in UTF-8.
  ToolRun latin = Import(kFourCards, {"--name", "Animales"});
  EXPECT_EQ(latin.status, 0);
  // Reading the list back also shows that the new record was joined to a UTF-8 list without
  // spoiling it.
  EXPECT_EQ(List().back(),
            (std::pair<std::string, std::string>{"Animales", "ANIMALES.DAT"}));

  // Asking for code page 437 trades exactness for the encoding. Letters with a near form, ł and ź,
  // become l and z without a warning, while a character with none becomes ? with one. The
  // quotation marks in the second row change because the comma makes that text one that has to be
  // quoted.
  ToolRun forced =
      Import("łódź\tboat\n“x”, y\tquote\n中\tmiddle\ne\u0301\tcombining\n",
             {"--name", "Forced", "--encoding", "cp437"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(
      forced.err,
      "deck.tsv:2:1: warning: its quotation marks become apostrophes: a text "
      "that "
      "must be quoted cannot hold one\n"
      "deck.tsv:3:1: warning: U+4E2D '中' has no code page 437 form; written "
      "as ?\n");
  // The first literal is split after \xA2 because the d that follows is a hexadecimal digit and
  // would be read as part of the escape.
  EXPECT_EQ(Topic("FORCED.DAT"), (Cards{{"l\xA2"
                                         "dz",
                                         "boat"},
                                        {"'x', y", "quote"},
                                        {"?", "middle"},
                                        // Composed first: code page 437
                                        // has é.
                                        {"\x82", "combining"}}));
}

// No write lands on the list, on another listed topic or on the file being
// read, however the target is named: by the list's own name, in another
// letter case, through a link, or as the source.
TEST_F(ImportTest, NoWriteOverTheListAListedTopicOrTheSource) {
  const std::string kList = "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\n";
  const std::string kTopic = "1\r\nx\r\ny\r\n";
  // The first case has no list on disk, so the name is refused even where there is nothing yet to
  // overwrite. The others add --force, which must not lift the refusal. LINK.DAT is itself in no
  // record; it is refused because it leads to B.DAT, which is.
  struct {
    std::vector<std::string> words;
    bool withList;
    std::string firstLine;
  } cases[] = {
      {{"--file", "DATLOC.DAT"},
       false,
       "quillory-topic: error: " + folder.Path() +
           "/DATLOC.DAT: this is the topic list, which a topic file may "
           "never replace; nothing was written"},
      {{"--file", "datloc.dat", "--force"},
       true,
       "quillory-topic: error: " + folder.Path() +
           "/DATLOC.DAT: this is the topic list, which a topic file may "
           "never replace; nothing was written"},
      {{"--file", "b.dat", "--force"},
       true,
       "b.dat: error: topic B of the list is in this file; --replace B "
       "writes over it and keeps its place"},
      {{"--file", "LINK.DAT", "--force"},
       true,
       "quillory-topic: error: " + folder.Path() +
           "/LINK.DAT: the topic list names this file "
           "(B.DAT) for another topic; --replace replaces a topic; nothing was "
           "written"},
      {{"--file", "DECK.TSV", "--force"},
       true,
       "quillory-topic: error: " + folder.Path() +
           "/DECK.TSV: this is the file being read; "
           "nothing was written"},
  };
  // Each case starts from an emptied folder, since the link cannot be created twice and a case
  // without a list must not find the one before it.
  for (const auto& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      std::filesystem::remove(entry.path());
    if (c.withList) {
      folder.Write("DATLOC.DAT", kList);
      folder.Write("A.DAT", kTopic);
      folder.Write("B.DAT", kTopic);
      // The target is relative to the folder of the link, so it means the B.DAT beside it.
      std::filesystem::create_symlink("B.DAT", folder.Path() + "/LINK.DAT");
    }
    folder.Write("DECK.TSV", kFourCards);
    std::vector<std::string> words = {"import", "DECK.TSV"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    ToolRun run = RunTopicTool(words);
    EXPECT_EQ(run.status, 1) << c.firstLine;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    // A case without a list expects an empty string, which here means that the file does not
    // exist.
    EXPECT_EQ(FileBytes("DATLOC.DAT"), c.withList ? kList : "");
    EXPECT_EQ(FileBytes("B.DAT"), c.withList ? kTopic : "");
    EXPECT_EQ(FileBytes("DECK.TSV"), kFourCards);
  }
}

// The same text is read twice. Without options it is one row cut at its commas into gato /
// cat;perro / dog;pájaro / bird;pez / fish, the 5 fields of the message. That is refused with a
// hint at --separator, instead of making a topic of one card.
TEST_F(ImportTest, SeparatorsTheUserNames) {
  // A custom export: one line, other texts between the cards.
  ToolRun wrong = Import("gato,cat;perro,dog;pájaro,bird;pez,fish",
                         {"--name", "Q"}, "quiz.txt");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("quiz.txt:1:1: error: the whole source makes one "
                           "card, from a row of 5 fields"),
            std::string::npos)
      << wrong.err;
  EXPECT_NE(wrong.err.find("--separator TEXT"), std::string::npos);
  EXPECT_EQ(Files(), std::vector<std::string>{"quiz.txt"});

  ToolRun right = Import(
      "gato,cat;perro,dog;pájaro,bird;pez,fish",
      {"--name", "Q", "--separator", ",", "--card-separator", ";"}, "quiz.txt");
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_EQ(Topic("Q.DAT"), (Cards{{"gato", "cat"},
                                   {"perro", "dog"},
                                   {"p\xA0jaro", "bird"},
                                   {"pez", "fish"}}));

  // Texts of more than one character, \n for a line end, and quotation
  // marks that are only characters.
  ToolRun longer = Import(
      "\"gato\" - cat\n\nperro - dog\nbarks\n\npez - fish\n\nrana - frog\n",
      {"--name", "L", "--separator", " - ", "--card-separator", "\\n\\n"},
      "long.txt");
  EXPECT_EQ(longer.status, 0) << longer.err;
  // The tool receives a backslash and an n, which it turns into line ends itself. A card ends at
  // an empty line, so the single line end before "barks" stays inside the definition and becomes a
  // space.
  EXPECT_EQ(Topic("L.DAT"), (Cards{{"'gato'", "cat"},
                                   {"perro", "dog barks"},
                                   {"pez", "fish"},
                                   {"rana", "frog"}}));
}

// Style and script elements go with everything inside them, in any letter case, while the card on
// the same line stays. Other tags, such as <b>, lose their marks and keep their text.
TEST_F(ImportTest, AnkiStyleAndScriptGoWithoutTheirRow) {
  ToolRun run = Import(
      "#separator:tab\n#html:true\n"
      "<style>.card { color: red }</style>perro\tdog\n"
      "<SCRIPT>var x = \"<b>\";</SCRIPT>gato\tcat\n"
      "pez\t<b>fish</b><style>b{}</style>\n"
      "rana\tfrog\n",
      {"--name", "Anki"}, "notes.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Topic("ANKI.DAT"), (Cards{{"perro", "dog"},
                                      {"gato", "cat"},
                                      {"pez", "fish"},
                                      {"rana", "frog"}}));
}

// A note makes one card for each cloze number, not for each pair of braces. The first row has c1
// and c2 and gives two cards, each hiding one text and showing the other. The second has c1 twice
// and gives one card with both hidden and the answers joined, "H, 2". A hint such as "river" is
// shown in place of the dots.
TEST_F(ImportTest, ClozeNotesBecomeACardPerDeletion) {
  ToolRun run = Import(
      "#separator:tab\n#html:true\n"
      "{{c1::Paris}} lies on the {{c2::Seine::river}}\textra\n"
      "{{c1::H}}{{c1::2}}O is water\t\n"
      "sol\tsun\n",
      {"--name", "Cloze"}, "notes.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  // The "extra" field of the first note appears in neither of its cards, and the row without a
  // cloze is an ordinary card.
  EXPECT_EQ(Topic("CLOZE.DAT"), (Cards{{"[...] lies on the Seine", "Paris"},
                                       {"Paris lies on the [river]", "Seine"},
                                       {"[...][...]O is water", "H, 2"},
                                       {"sol", "sun"}}));
}

// A text that nothing is left of once the characters a topic cannot hold
// are left out would be an empty right answer.
TEST_F(ImportTest, ATextEmptyOnceLeftOutIsAnError) {
  // The first two are control characters. The other two, a combining accent with no letter and a
  // space of no width, are tried with code page 437, which has no form for them. The NUL is built
  // with a length because a literal "\0" would make an empty string.
  struct {
    std::string definition;
    std::vector<std::string> options;
  } cases[] = {
      {std::string(1, '\0'), {}},
      {"\x1A", {}},
      {"\u0301", {"--encoding", "cp437"}},
      {"\u200B", {"--encoding", "cp437"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> options = {"--name", "Empty"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ToolRun run = Import(kFourCards + "lost\t" + c.definition + "\n", options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("deck.tsv:5:6: error: this text is empty once the "
                           "characters a topic cannot hold are left out"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Files(), std::vector<std::string>{"deck.tsv"});
  }
}

// A count that is zero, negative or no number means a list without topics for the program, even
// though a record follows it. The import stops there and does not put a new count in its place.
TEST_F(ImportTest, AListCountingNoTopicIsLeftUnchanged) {
  for (std::string count : {"0", "none", "-2"}) {
    const std::string list = count + "\r\nOld\r\nOLD.DAT\r\n";
    folder.Write("DATLOC.DAT", list);
    ToolRun run = Import(kFourCards, {"--name", "New"});
    EXPECT_EQ(run.status, 1) << count;
    // The message quotes the count as written and gives the value it reads as, which differ for
    // "none", read as 0.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "DATLOC.DAT:1:1: error: the count of topics \"" + count +
                  "\" reads as " + (count == "-2" ? "-2" : "0") +
                  ", so the program lists no topic; the list is left "
                  "unchanged: write the number of its topics there");
    EXPECT_EQ(FileBytes("DATLOC.DAT"), list);
    EXPECT_EQ(FileBytes("NEW.DAT"), "");
  }
}

// Each source must be turned away from what stat says of it, before it is opened. The fifo has no
// writer, so an import that opened it would hang the test and not fail it.
TEST_F(ImportTest, OnlyRegularFilesOfADecksSize) {
  ASSERT_EQ(mkfifo((folder.Path() + "/fifo").c_str(), 0600), 0);
  // The comma operator first creates the empty file, which resize_file needs to exist, and then
  // gives its path. The size is 5 × 2^30 = 5,368,709,120 bytes, above the limit of 4 × 32,767 ×
  // 32,766 + 1,048,576 = 4,295,622,664; the cast keeps the shift from overflowing an int.
  std::filesystem::resize_file(
      (folder.Write("huge.tsv", ""), folder.Path() + "/huge.tsv"),
      std::uintmax_t{5} << 30);
  struct {
    std::string source;
    std::string firstLine;
  } cases[] = {
      {"/dev/zero",
       "/dev/zero: error: a device, not a file; save the deck to a file and "
       "import that"},
      {"fifo",
       "fifo: error: a pipe, not a file; save the deck to a file and import "
       "that"},
      {"huge.tsv",
       "huge.tsv: error: 5368709120 bytes, more than any deck a topic can "
       "hold (at most 4295622664)"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunTopicTool({"import", c.source, "--name", "X"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
  }
  EXPECT_EQ(FileBytes("DATLOC.DAT"), "");
}

// The files are replaced by renaming new ones into place, so owner, group, mode and links survive
// just because the tool carries them over. Replacing topic A rewrites the file behind the link and
// adding "New" rewrites the list, so both have been replaced before they are looked at.
TEST_F(ImportTest, OwnerGroupAndModeKeptAndLinksFollowed) {
  folder.Write("DATLOC.DAT", "1\r\nOld\r\nOLD.DAT\r\n");
  folder.MakeFolder("shared");
  folder.Write("shared/OLD.DAT", "1\r\na\r\nb\r\n");
  std::filesystem::create_symlink("shared/OLD.DAT", folder.Path() + "/OLD.DAT");
  const std::string list = folder.Path() + "/DATLOC.DAT";
  const std::string topic = folder.Path() + "/shared/OLD.DAT";
  // A user may give a file only to a group of theirs; the tests' own user
  // may give it to anyone when it is root.
  bool root = geteuid() == 0;
  // As root the test takes ids unlike its own, so a file that just got the writer's ids would be
  // noticed. For another user owner and group are the same either way, and the mode is what is
  // really tested.
  uid_t owner = root ? 4321 : geteuid();
  gid_t group = root ? 8765 : getegid();
  for (const std::string& path : {list, topic}) {
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
  }
  ToolRun replaced = Import(kFourCards, {"--replace", "A"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.err.find("OLD.DAT: note: a link: its target " +
                              folder.Path() + "/shared/OLD.DAT is written"),
            std::string::npos)
      << replaced.err;
  ToolRun added = Import(kFourCards, {"--name", "New"});
  EXPECT_EQ(added.status, 0) << added.err;
  for (const std::string& path : {list, topic}) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner) << path;
    EXPECT_EQ(info.st_gid, group) << path;
    // The mask drops the bits for the file type. Mode 0664 lets the group write, which a common
    // umask would take away from a newly made file.
    EXPECT_EQ(info.st_mode & 07777, 0664u) << path;
  }
  // A rename onto the link's own path would have put a regular file there.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() + "/OLD.DAT"));
  EXPECT_EQ(Topic("OLD.DAT").size(), 4u);
  EXPECT_EQ(List().size(), 2u);
}

// A user who may not give the list back to its owner is told so.
TEST_F(ImportTest, SaysWhatOfTheOwnerCannotBeKept) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to make a list its user does not own";
  folder.Write("DATLOC.DAT", "1\r\nOld\r\nOLD.DAT\r\n");
  folder.Write("deck.tsv", kFourCards);
  // The import will run as another user, who has to be able to create and rename files in this
  // folder.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((folder.Path() + "/DATLOC.DAT").c_str(), 0666), 0);
  // The child's messages come back through a pipe, since a failed expectation in the child would
  // not reach the parent's results.
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  // Giving up root cannot be undone, so it happens in a child process and the parent remains root
  // for the tests that follow.
  pid_t child = fork();
  if (child == 0) {
    // The user id goes last: without root the process could no longer change its groups.
    bool dropped = setgroups(0, nullptr) == 0 &&
                   setresgid(65534, 65534, 65534) == 0 &&
                   setresuid(65534, 65534, 65534) == 0;
    ToolRun run = RunTopicTool({"import", "deck.tsv", "--name", "New"});
    std::string said = dropped ? run.err : "could not drop root";
    if (write(report[1], said.data(), said.size()) < 0) _exit(3);
    // _exit ends the child here, without going back into the test framework or flushing output
    // copied from the parent by the fork. The tool's status travels as the exit code.
    _exit(run.status);
  }
  // The parent must close its copy of the writing end, or the reads below would never see the end
  // of the pipe.
  close(report[1]);
  std::string said;
  char block[512];
  // The pipe is emptied before waitpid, so a child with more to say than the pipe holds cannot
  // block while the parent waits for it.
  for (ssize_t got; (got = read(report[0], block, sizeof block)) > 0;)
    said.append(block, static_cast<std::size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Losing the owner is a warning: the import itself still succeeds with status 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_EQ(said,
            "DATLOC.DAT: warning: its owner (uid 0) and group (gid 0) cannot "
            "be kept by you; the new file has yours\n");
  EXPECT_EQ(List().size(), 2u);
}

// DATLOC.DAT leads into a subfolder, and the new list must land there, with the link untouched.
// The message gives the target with all links resolved, so the expected path goes through
// canonical: the temporary folder may itself lie behind a link.
TEST_F(ImportTest, AListThatIsALinkStaysOne) {
  folder.MakeFolder("lists");
  folder.Write("lists/MINE.DAT", "1\r\nOld\r\nOLD.DAT\r\n");
  std::filesystem::create_symlink("lists/MINE.DAT",
                                  folder.Path() + "/DATLOC.DAT");
  ToolRun run = Import(kFourCards, {"--name", "New"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "DATLOC.DAT: note: a link: its target " +
                         std::filesystem::canonical(folder.Path()).string() +
                         "/lists/MINE.DAT is written\n");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() + "/DATLOC.DAT"));
  EXPECT_EQ(FileBytes("lists/MINE.DAT"),
            "2\r\nOld\r\nOLD.DAT\r\nNew\r\nNEW.DAT\r\n");
  // A replaced topic writes no list, and says of none that it is written.
  ToolRun replaced = Import(kFourCards, {"--replace", "B"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.err.find("a link"), std::string::npos) << replaced.err;
}

TEST_F(ImportTest, WarningsCheckAlsoGives) {
  // Control bytes the drill acts on, in the words of check.
  ToolRun run =
      Import("perro\tdog\x07\ngato\t\x1b[1mcat\npez\tfi\x0csh\nrana\tfrog\n",
             {"--name", "Controls"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "deck.tsv:1:10: warning: this text holds byte 7, which beeps when "
            "the program prints it\n"
            "deck.tsv:2:6: warning: this text holds byte 27, which shows as an "
            "arrow glyph, not as an escape, when the program prints it\n"
            "deck.tsv:3:7: warning: this text holds byte 12, which clears the "
            "screen when the program prints it\n"
            "CONTROLS.DAT:3:4: warning: the definition of term 1 holds byte 7, "
            "which beeps when the program prints it\n"
            "CONTROLS.DAT: note: check finds 3 warnings in this topic in all, "
            "the first above; quillory-topic check CONTROLS.DAT lists them\n");
}

// Both halves are about doubts that do not stop an import: the status stays 0 and the advice is to
// run it again in another way.
TEST_F(ImportTest, AHeaderRowNotKnownAndTheSameDeckAgain) {
  ToolRun german = Import(
      "Begriff;Bedeutung\nder Hund;the dog\ndie Katze;the cat\n"
      "der Fisch;the fish\nder Vogel;the bird\n",
      {"--name", "Deutsch"}, "deck.csv");
  EXPECT_EQ(german.status, 0) << german.err;
  EXPECT_EQ(german.err,
            "deck.csv:1:1: warning: this first row looks unlike the rest "
            "(each of its cells starts with a capital, as headers do); if it "
            "names the columns, import again with --header\n");
  ToolRun plain = Import(kFourCards, {"--name", "Animals"});
  EXPECT_EQ(plain.err, "");
  ToolRun again = Import(kFourCards, {"--name", "Animals"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err,
            "DATLOC.DAT:4:1: warning: topic 2 has the same name\n"
            "DATLOC.DAT: warning: topic B (ANIMALS.DAT) already holds these "
            "cards, and this import adds them again; --replace B writes over "
            "that topic instead\n");
}

// A temporary whose writer is gone goes, however young; one a writer still
// holds stays, however old.
TEST_F(ImportTest, StaleTemporariesGoOnTheNextRun) {
  folder.Write(".quillory-topic.AbC123", "left");
  folder.Write(".quillory-topic.XyZ789", "running");
  // Access and modification time are both set an hour back, so the file that must stay looks the
  // older of the two. What decides is the lock, not the age.
  struct timespec times[2] = {{.tv_sec = time(nullptr) - 3600, .tv_nsec = 0},
                              {.tv_sec = time(nullptr) - 3600, .tv_nsec = 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, ".quillory-topic.XyZ789", times, 0), 0);
  // The lock belongs to this opening of the file and lasts until it is closed, so the descriptor
  // has to stay open until the run is over.
  int writer = open(".quillory-topic.XyZ789", O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(flock(writer, LOCK_EX), 0);
  ToolRun run = Import(kFourCards, {"--name", "Fresh"});
  close(writer);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quillory-topic: note: removed 1 temporary file "
            "(.quillory-topic.*) that a stopped run left behind\n");
  // Empty here means removed, since the file was written with "left" in it.
  EXPECT_EQ(FileBytes(".quillory-topic.AbC123"), "");
  EXPECT_EQ(FileBytes(".quillory-topic.XyZ789"), "running");
}

// The report that a full disk swallows is a failure, said where it can be.
TEST_F(ImportTest, AReportLostOnAFullDiskFails) {
  folder.Write("deck.tsv", kFourCards);
  for (std::vector<std::string> words :
       {std::vector<std::string>{"import", "deck.tsv", "--name", "Full"},
        std::vector<std::string>{"check"}}) {
    // RunTool is called directly, with an argument list built by hand, so that the test can supply
    // the output stream. The pointers lead into `program` and `words`, which outlive the call.
    std::vector<char*> argv;
    std::string program = "quillory-topic";
    argv.push_back(program.data());
    for (std::string& word : words) argv.push_back(word.data());
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    int status = RunTool(static_cast<int>(argv.size()), argv.data(), full, err);
    std::fclose(full);
    // The messages were written through the same stream, so it goes back to the start before the
    // first line is read.
    std::rewind(err);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    std::fclose(err);
    EXPECT_EQ(status, 1) << words[0];
    EXPECT_EQ(std::string(line),
              "quillory-topic: error: the report could not be written: No "
              "space left on device\n");
  }
}

}  // namespace
}  // namespace topic_tool
