// The main loop's data-file steps on a real folder: what each failure shows,
// after the prompts, and in which order the steps meet the files.
#include <algorithm>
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

const std::string kOrderPrompt = std::string(kBanner) +
                                 "\n\n"
                                 "How do you want the terms to be defined?\n"
                                 "\n"
                                 "Randomly or Sequentially.\n"
                                 "\n"
                                 "(r/S)\n";

struct File {
  std::string name;
  std::string bytes;
};

struct Ending {
  console::ProgramEnd end;
  std::string screen;  // after the end's report, the address masked
  std::vector<std::string> screensAtKeys;
  std::string stream;
};

// Runs the program in a folder holding `files` on the keys `keys` until it
// ends, then lets the end show its report.
Ending RunInFolder(const std::vector<File>& files, std::string_view keys) {
  testing_fakes::TempFolder folder;
  for (const File& f : files) {
    if (f.bytes == "<folder>") {
      folder.MakeFolder(f.name);
    } else if (f.bytes == "<fifo>") {
      mkfifo((folder.Path() + "/" + f.name).c_str(), 0600);
    } else {
      folder.Write(f.name, f.bytes);
    }
  }
  testing_fakes::InFolder in(folder.Path());
  FakeConsole fake;
  fake.Type(keys);
  Ending ending;
  ending.end = testing_fakes::RunUntilEnd(MainLoop);
  console::ShowEnd(ending.end);
  ending.screen = std::regex_replace(
      fake.Text(), std::regex("address [0-9A-F]{4}:[0-9A-F]{4}"),
      "address ####:####");
  ending.screensAtKeys = fake.backend.screensAtKeys;
  ending.stream = fake.backend.stream;
  return ending;
}

std::string Report(std::string_view message) {
  return std::string(message) + " in module QUILLORY at address ####:####\n";
}

std::string Reading(std::string_view path) {
  return "Reading " + std::string(path) + "\n\n";
}

const File kList = {"DATLOC.DAT", "1\r\nAnimals\r\nANIMALS.DAT\r\n"};

TEST(MainLoopFiles, FailuresShowAfterThePrompts) {
  auto list = [](std::string file) {
    return File{"DATLOC.DAT", "1\r\nTopic\r\n" + file + "\r\n"};
  };
  const struct {
    const char* name;
    std::vector<File> files;
    std::string keys;
    std::string want;  // the screen at the end
  } kCases[] = {
      {"no topic list",
       {},
       "ns",
       kOrderPrompt + "\n" + Report("File not found")},
      {"topic list is a folder",
       {{"DATLOC.DAT", "<folder>"}},
       "ns",
       kOrderPrompt + "\n" + Report("Path/File access error")},
      {"count 0",
       {{"DATLOC.DAT", "0\r\nA,A.DAT\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Subscript out of range")},
      {"count -3",
       {{"DATLOC.DAT", "-3\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Subscript out of range")},
      {"count too large",
       {{"DATLOC.DAT", "40000\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Overflow")},
      {"count with a wrong mark",
       {{"DATLOC.DAT", "1.5%\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Type mismatch")},
      {"empty topic list",
       {{"DATLOC.DAT", ""}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file")},
      {"topic list of the byte-order mark alone",
       {{"DATLOC.DAT", "\xef\xbb\xbf"}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file")},
      {"fewer records than the count",
       {{"DATLOC.DAT", "3\r\nA,A.DAT\r\nB\r\n"}},
       "ns",
       kOrderPrompt + "\n" + Report("Input past end of file")},
      {"topic file missing",
       {list("MISSING.DAT")},
       "nsa",
       Reading(".\\MISSING.DAT") + Report("File not found")},
      {"topic folder missing",
       {list("NODIR\\X.DAT")},
       "nsa",
       Reading(".\\NODIR\\X.DAT") + Report("Path not found")},
      {"topic file under a file",
       {list("DATLOC.DAT\\X.DAT")},
       "nsa",
       Reading(".\\DATLOC.DAT\\X.DAT") + Report("Path not found")},
      {"topic file is a folder",
       {list("SUB"), {"SUB", "<folder>"}},
       "nsa",
       Reading(".\\SUB") + Report("Path/File access error")},
      {"topic file is a FIFO",
       {list("PIPE.DAT"), {"PIPE.DAT", "<fifo>"}},
       "nsa",
       Reading(".\\PIPE.DAT") + Report("Path/File access error")},
      {"empty file name",
       {list("")},
       "nsa",
       Reading(".\\") + Report("Path/File access error")},
      {"forbidden byte",
       {list("A+B.DAT")},
       "nsa",
       Reading(".\\A+B.DAT") + Report("Bad file name")},
      {"two points",
       {list("A.B.C")},
       "nsa",
       Reading(".\\A.B.C") + Report("Bad file name")},
      {"colon",
       {list("A:B.DAT")},
       "nsa",
       Reading(".\\A:B.DAT") + Report("Bad file name")},
      {"topic file of the byte-order mark alone",
       {list("T.DAT"), {"T.DAT", "\xef\xbb\xbf"}},
       "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file")},
      {"term count 0",
       {list("T.DAT"), {"T.DAT", "0\r\na,b\r\n"}},
       "nsa",
       Reading(".\\T.DAT") + Report("Subscript out of range")},
      {"term count too large",
       {list("T.DAT"), {"T.DAT", "99999\r\n"}},
       "nsa",
       Reading(".\\T.DAT") + Report("Overflow")},
      {"fewer terms than the count",
       {list("T.DAT"), {"T.DAT", "5\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n"}},
       "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file")},
      {"definition missing",
       {list("T.DAT"), {"T.DAT", "4\r\na,1,b,2,c,3,d"}},
       "nsa",
       Reading(".\\T.DAT") + Report("Input past end of file")},
      {"field too long",
       {list("T.DAT"), {"T.DAT", "4\r\n" + std::string(32767, 'x')}},
       "nsa",
       Reading(".\\T.DAT") + Report("Illegal function call")},
  };
  for (const auto& c : kCases) {
    Ending ending = RunInFolder(c.files, c.keys);
    EXPECT_EQ(ending.screen, c.want) << c.name;
    EXPECT_NE(ending.end.errorNumber, 0) << c.name;
    // Every key was taken, so the prompts came first.
    ASSERT_EQ(ending.screensAtKeys.size(), c.keys.size()) << c.name;
    EXPECT_EQ(ending.screensAtKeys[1], kOrderPrompt) << c.name;
  }
}

// A list of 20 that holds only 18 records: the records past the 18th are
// never read, and the menu scrolls the top of the banner away.
TEST(MainLoopFiles, MenuOfEighteenFromAListOfTwenty) {
  std::string list = "20\r\n";
  for (int i = 1; i <= 18; ++i) {
    list +=
        "Topic " + std::to_string(i) + "\r\nT" + std::to_string(i) + ".DAT\r\n";
  }
  Ending ending = RunInFolder({{"DATLOC.DAT", list}}, "ns@[Ss\rr");
  EXPECT_EQ(ending.end.errorNumber, console::kFileNotFound);
  EXPECT_EQ(ending.screen, Reading(".\\T18.DAT") + Report("File not found"));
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
  ASSERT_EQ(ending.screensAtKeys.size(), 8u);
  for (std::size_t i = 2; i < ending.screensAtKeys.size(); ++i) {
    EXPECT_EQ(ending.screensAtKeys[i], menu) << "key " << i;
  }
}

// The chosen topic is read into the term table, exactly its count of
// records, before the first question waits for its answer.
TEST(MainLoopFiles, ReadsTheChosenTopic) {
  Ending ending = RunInFolder(
      {{"datloc.dat", "2\r\nAnimals,ANIMALS.DAT\r\nPlants,sub/plants.dat\r\n"},
       {"Sub/Plants.dat",
        "4\r\noak,\"A tree, with acorns\"\r\nrose,A flower\r\nfern,No "
        "flowers\r\n"
        "moss,Grows on stones\r\nextra,never read\r\n"}},
      "nsb");
  EXPECT_EQ(ending.end.errorNumber, 0);
  EXPECT_NE(ending.stream.find("Reading .\\sub/plants.dat\r\n"),
            std::string::npos);
  const topics::TermTable& table = topics::termTable;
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
  const std::string menu = "A. Слова.\r\nB. Café words.\r\n";
  Ending utf8 = RunInFolder(files, "nsa");
  EXPECT_EQ(utf8.end.errorNumber, 0) << console::ReportText(utf8.end);
  EXPECT_NE(utf8.stream.find(menu), std::string::npos);
  EXPECT_NE(utf8.stream.find("Reading .\\слова.dat\r\nво\ufffdда:\r\n"),
            std::string::npos);
  EXPECT_EQ(topics::termTable.encoding, console::TextEncoding::Utf8);

  Ending codePage = RunInFolder(files, "nsb");
  EXPECT_EQ(codePage.end.errorNumber, 0) << console::ReportText(codePage.end);
  EXPECT_NE(codePage.stream.find(menu), std::string::npos);
  EXPECT_NE(codePage.stream.find("Reading .\\CAFE.DAT\r\ncaf\x82:\r\n"),
            std::string::npos);
  EXPECT_EQ(topics::termTable.encoding, console::TextEncoding::CodePage437);
  EXPECT_NE(codePage.screensAtKeys.back().find("caf?:"), std::string::npos);
}

// A topic whose file is the list itself reads the list's records as terms:
// the list is closed before the topic is opened.
TEST(MainLoopFiles, TopicFileMayBeTheList) {
  Ending ending = RunInFolder(
      {{"DATLOC.DAT", "4\r\nSelf,DATLOC.DAT\r\nb,2\r\nc,3\r\nd,4\r\n"}}, "nsa");
  EXPECT_EQ(ending.end.errorNumber, 0);
  ASSERT_EQ(topics::termTable.terms.Count(), 4);
  EXPECT_EQ(topics::termTable.terms[1], "Self");
  EXPECT_EQ(topics::termTable.definitions[1], "DATLOC.DAT");
  EXPECT_EQ(topics::termTable.definitions[4], "4");
}

// Answers what each screen asks: the prompts, the menu's first topic, every
// question with the letter of the asked term's own definition, and the repeat
// prompt with R the first time (after `BetweenPasses` has run) and Q then.
class SessionBackend : public testing_fakes::FakeBackend {
 public:
  std::function<void()> BetweenPasses;
  int repeatPrompts = 0;
  std::vector<std::string> questions;  // each question screen

  void Show(const console::Screen& screen,
            std::string_view streamBytes) override {
    shown = &screen;
    FakeBackend::Show(screen, streamBytes);
  }
  console::KeyRead ReadKey(int timeoutMs) override {
    if (timeoutMs != 0 && keys.empty()) keys.push_back(Answer());
    return FakeBackend::ReadKey(timeoutMs);
  }

 private:
  std::string Answer() {
    std::string screen = console::ScreenText(*shown);
    if (screen.ends_with("(y/N)\n")) return "n";
    if (screen.ends_with("(r/S)\n")) return "s";
    if (screen.find("Select a topic") != std::string::npos) return "a";
    if (screen.ends_with("(Q/r)\n")) {
      if (repeatPrompts++ > 0) return "q";
      BetweenPasses();
      return "r";
    }
    if (!screen.ends_with("Which choice is most correct?\n")) return " ";
    questions.push_back(screen);
    std::string term = screen.substr(0, screen.find(":\n"));
    const topics::TermTable& table = topics::termTable;
    for (int i = 1; i <= table.terms.Count(); ++i) {
      if (table.terms[i] != term) continue;
      for (char letter : std::string_view("ABCD")) {
        std::string row = std::string(1, letter) + ":  " + table.definitions[i];
        if (screen.find("\n" + row + "\n") != std::string::npos) {
          return std::string(1, letter);
        }
      }
    }
    ADD_FAILURE() << "no choice answers " << term;
    return "a";
  }

  const console::Screen* shown = nullptr;
};

// R at the repeat prompt starts a pass from the beginning: the sound and order
// questions again, the menu, and the files read anew from the disk, so an
// edit made between the passes shows.
TEST(MainLoopFiles, RepeatReadsTheFilesAgainAndAsksAgain) {
  testing_fakes::TempFolder folder;
  folder.Write("DATLOC.DAT", "1\r\nOne,ONE.DAT\r\n");
  folder.Write("ONE.DAT", "1\r\nword,first meaning\r\n");
  testing_fakes::InFolder in(folder.Path());
  FakeConsole fake;
  SessionBackend backend;
  backend.BetweenPasses = [&] {
    folder.Write("DATLOC.DAT", "1\r\nOne,TWO.DAT\r\n");
    folder.Write("TWO.DAT", "1\r\nword,second meaning\r\n");
  };
  fake.console.backend = &backend;
  console::ProgramEnd end = testing_fakes::RunUntilEnd(MainLoop);
  EXPECT_EQ(end.errorNumber, 0);
  EXPECT_EQ(backend.repeatPrompts, 2);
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
    FakeConsole fake;
    fake.Type(std::string("ns") + letter);
    console::ProgramEnd end = testing_fakes::RunUntilEnd(MainLoop);
    EXPECT_EQ(end.errorNumber, 0) << letter << ": " << console::ReportText(end);
    const topics::TermTable& table = topics::termTable;
    EXPECT_GE(table.terms.Count(), 4) << letter;
    for (int i = 1; i <= table.terms.Count(); ++i) {
      EXPECT_FALSE(table.terms[i].empty()) << letter << " term " << i;
      EXPECT_FALSE(table.definitions[i].empty())
          << letter << " definition " << i;
      EXPECT_EQ(table.definitions[i].find('"'), std::string::npos)
          << letter << " " << i;
    }
  }
}

}  // namespace
}  // namespace control
