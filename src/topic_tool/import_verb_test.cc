#include "topic_tool/import_verb.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

using testing_fakes::FileBytes;
using testing_fakes::RunTopicTool;
using testing_fakes::ToolRun;
using Cards = std::vector<std::pair<std::string, std::string>>;

class ImportTest : public ::testing::Test {
 protected:
  ToolRun Import(const std::string& bytes,
                 std::vector<std::string> options = {},
                 const std::string& source = "deck.tsv") {
    folder.Write(source, bytes);
    options.insert(options.begin(), {"import", source});
    return RunTopicTool(options);
  }

  // The cards as the program's field reader reads them.
  Cards Topic(const std::string& fileName) {
    TopicText topic = ReadTopicNamed(fileName);
    Cards cards;
    for (std::size_t i = 0; i < topic.terms.size(); ++i)
      cards.emplace_back(topic.terms[i], topic.definitions[i]);
    return cards;
  }

  std::vector<std::pair<std::string, std::string>> List() {
    TopicListText list = ReadTopicList(FileBytes("DATLOC.DAT"), "DATLOC.DAT");
    std::vector<std::pair<std::string, std::string>> records;
    for (const ListRecord& record : list.records)
      records.emplace_back(record.name, record.file);
    return records;
  }

  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in{folder.Path()};
};

const std::string kFourCards =
    "perro\tdog\ngato\tcat\npájaro\tbird\npez\tfish\n";

TEST_F(ImportTest, MakesTheTopicFileAndTheList) {
  ToolRun run = Import(kFourCards, {"--name", "Spanish animals"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "quillory-topic: 4 cards written to SPANISHA.DAT (code page 437), "
            "topic A \"Spanish animals\" of DATLOC.DAT; 0 warnings\n");
  EXPECT_EQ(FileBytes("SPANISHA.DAT"),
            "4\r\nperro\r\ndog\r\ngato\r\ncat\r\np\xA0jaro\r\nbird\r\npez\r\nfi"
            "sh\r\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"),
            "1\r\nSpanish animals\r\nSPANISHA.DAT\r\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"DATLOC.DAT", "SPANISHA.DAT",
                                               "deck.tsv"}));
}

TEST_F(ImportTest, ANameFromTheSourceAndFreeFileNames) {
  folder.Write("spanishv.dat", "x");  // taken in any letter case
  ASSERT_EQ(Import(kFourCards, {}, "Spanish verbs.tsv").status, 0);
  ASSERT_EQ(Import(kFourCards, {}, "Spanish verbs.tsv").status, 0);
  ASSERT_EQ(Import(kFourCards, {"--name", "Datloc"}).status, 0);
  ASSERT_EQ(Import(kFourCards, {"--name", "日本語"}).status, 0);
  EXPECT_EQ(List(), (std::vector<std::pair<std::string, std::string>>{
                        {"Spanish verbs", "SPANIS~1.DAT"},
                        {"Spanish verbs", "SPANIS~2.DAT"},
                        {"Datloc", "DATLOC~1.DAT"},
                        {"?\?\?", "TOPIC.DAT"}}));
}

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

  ToolRun replaced = Import(kFourCards, {"--replace", "Old"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(replaced.err,
            "DATLOC.DAT: note: topic A is replaced; the list keeps its place "
            "and name\n");
  EXPECT_EQ(replaced.out,
            "quillory-topic: 4 cards written to OLD.DAT (code page 437), "
            "topic A \"Old\" of DATLOC.DAT; 0 warnings\n");
  EXPECT_EQ(Topic("OLD.DAT").size(), 4u);
  EXPECT_EQ(FileBytes("DATLOC.DAT"), "1\r\nOld\r\nOLD.DAT\r\n");
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DATLOC.DAT", "deck.tsv", "old.dat"}));
}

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
       "quillory-topic: error: --format is tsv, csv or anki"},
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
      {{"export", "A", "--format", "anki"},
       2,
       "quillory-topic: error: --format is tsv or csv"},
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
  folder.Write("deck.tsv", kFourCards);
  for (const auto& c : cases) {
    ToolRun run = RunTopicTool(c.words);
    EXPECT_EQ(run.status, c.status) << c.firstLine;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
    if (c.status == 2) {
      EXPECT_NE(run.err.find("usage: quillory-topic import SOURCE"),
                std::string::npos);
    }
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"deck.tsv"});
}

TEST_F(ImportTest, HelpAndVersion) {
  ToolRun help = RunTopicTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(
      help.out.substr(0, help.out.find('\n')),
      "usage: quillory-topic import SOURCE [--name NAME] [--file NAME.DAT] "
      "[--format tsv|csv|anki]");
  EXPECT_EQ(RunTopicTool({"--version"}).out, "quillory-topic 2.0\n");
}

TEST_F(ImportTest, LimitsOfATopic) {
  ToolRun three = Import("a\tb\nc\td\ne\tf\n", {"--name", "Three"});
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(
      three.err,
      "deck.tsv: warning: only 3 cards: each question shows four choices, so "
      "some stay empty\n");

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
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"DATLOC.DAT", "THREE.DAT", "deck.tsv"}));
}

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
  EXPECT_EQ(FileBytes("TOPIC.DAT").substr(0, 6),
            "\xEF\xBB\xBF"
            "4\r\n");
  EXPECT_EQ(FileBytes("DATLOC.DAT"),
            "\xEF\xBB\xBF"
            "1\r\nСемья\r\nTOPIC.DAT\r\n");

  // The list keeps its encoding: a later topic's name is written in UTF-8.
  ToolRun latin = Import(kFourCards, {"--name", "Animales"});
  EXPECT_EQ(latin.status, 0);
  EXPECT_EQ(List().back(),
            (std::pair<std::string, std::string>{"Animales", "ANIMALES.DAT"}));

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
  EXPECT_EQ(Topic("FORCED.DAT"), (Cards{{"l\xA2"
                                         "dz",
                                         "boat"},
                                        {"'x', y", "quote"},
                                        {"?", "middle"},
                                        // Composed first: code page 437
                                        // has é.
                                        {"\x82", "combining"}}));
}

}  // namespace
}  // namespace topic_tool
