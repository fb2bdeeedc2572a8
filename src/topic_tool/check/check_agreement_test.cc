// check against the program: for the field reader's fuzz corpus and for
// random files, as a topic file and as a topic list, check reports an error
// exactly when the program stops, in the same words.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "control/main_loop.h"
#include "testing/fake_console.h"
#include "testing/fuzz_corpus.h"
#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace topic_tool {
namespace {

constexpr const char* kList = "1\r\nTopic\r\nT.DAT\r\n";

// The program's end in the current folder, choosing the topic with
// `letter`: "FILE:LINE:COLUMN: error: MESSAGE: WHAT\n" as check words it,
// or "" for a normal end.
std::string ProgramError(char letter) {
  testing_fakes::FakeConsole fake;
  fake.Type(std::string("ns") + letter);
  console::ProgramEnd end = testing_fakes::RunUntilEnd(control::MainLoop);
  if (end.errorNumber == 0) return "";
  std::string line = console::DiagnosticLine(end);  // "quillory: PLACE: ..."
  if (line.empty())
    return "quillory-topic: error: " + console::ErrorMessage(end.errorNumber) +
           "\n";
  line = line.substr(std::string("quillory: ").size());
  std::size_t message = line.find(": ") + 2;
  return line.substr(0, message) + "error: " + line.substr(message);
}

// Every way the program can stop, a topic chosen from the menu in turn.
std::string ProgramErrors() {
  std::string errors;
  for (char letter = 'A'; letter <= 'R'; ++letter) {
    std::string error = ProgramError(letter);
    if (errors.find(error) == std::string::npos) errors += error;
  }
  return errors;
}

// check's errors, one a line.
std::string CheckErrors() {
  std::string errors;
  std::string out = testing_fakes::RunTopicTool({"check", "--quiet"}).out;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at + 1);
    if (line.find(": error: ") != std::string::npos) errors += line;
    at = end + 1;
  }
  return errors;
}

void ExpectAgreement(const std::string& list, const std::string& topic,
                     const std::string& what) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  folder.Write("DATLOC.DAT", list);
  folder.Write("T.DAT", topic);
  EXPECT_EQ(CheckErrors(), ProgramErrors()) << what;
}

std::vector<std::string> Corpus() {
  std::vector<std::string> files;
  for (const char* folder :
       {"/src/topics/fuzz_corpus", "/src/topic_tool/decks/fuzz_corpus"}) {
    for (testing_fakes::CorpusEntry& input :
         testing_fakes::ReadCorpus(folder)) {
      files.push_back(std::move(input.bytes));
    }
  }
  return files;
}

// Bytes the field syntax gives a role, numbers and their marks, and words.
std::string RandomFile(std::mt19937& random) {
  const std::string kPieces[] = {"1",
                                 "4",
                                 "2",
                                 "0",
                                 "-3",
                                 "40000",
                                 "&H10",
                                 "1%",
                                 "2.5",
                                 "12E",
                                 ",",
                                 ",",
                                 "\r\n",
                                 "\r\n",
                                 "\r\n",
                                 "\n",
                                 "\r",
                                 " ",
                                 "\t",
                                 "\"",
                                 std::string(1, '\0'),
                                 "\x1A",
                                 "\xEF\xBB\xBF",
                                 "word",
                                 "T.DAT",
                                 "x.dat",
                                 "\xC3\xA9",
                                 "\xE9",
                                 "a b"};
  std::string bytes;
  for (int n = random() % 24; n > 0; --n)
    bytes += kPieces[random() % std::size(kPieces)];
  return bytes;
}

TEST(CheckAgreement, TopicFilesOfTheCorpusAndRandom) {
  for (const std::string& bytes : Corpus())
    ExpectAgreement(kList, bytes, bytes);
  std::mt19937 random(2027);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = RandomFile(random);
    // Most random files fail at once; a count and records make the rest.
    if (round % 2 == 0) bytes = "4\r\na,1\r\nb,2\r\n" + bytes;
    ExpectAgreement(kList, bytes, std::to_string(round));
  }
}

TEST(CheckAgreement, TopicListsOfTheCorpusAndRandom) {
  const std::string kTopic = "4\r\na,1\r\nb,2\r\nc,3\r\nd,4\r\n";
  for (const std::string& bytes : Corpus())
    ExpectAgreement(bytes, kTopic, bytes);
  std::mt19937 random(2028);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = RandomFile(random);
    if (round % 2 == 0) bytes = "1\r\nTopic," + bytes;
    ExpectAgreement(bytes, kTopic, std::to_string(round));
  }
}

}  // namespace
}  // namespace topic_tool
