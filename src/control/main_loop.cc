// The main loop: prompts, menu, the topic's terms, review, and again.
#include "control/main_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/tones.h"
#include "dialogue/prompts.h"
#include "dialogue/topic_menu.h"
#include "review/review_pass.h"
#include "topics/data_file.h"
#include "topics/table.h"
#include "topics/term_table.h"
#include "topics/topic_list.h"

namespace control {
namespace {

struct ReviewOptions {
  bool soundOn = false;
  bool randomOrder = false;
};

// Everything a pass owns. The one data file open at a time is `file`.
struct PassState {
  ReviewOptions options;
  topics::DataFile file;
  std::int16_t topicCount = 0;
  topics::TopicList topicList;
  std::string topicPath;
  std::int16_t termCount = 0;
  topics::TermOrder termOrder;
  bool quitRequested = false;
};

// The screen, the colours and the random state survive the reset.
void ResetPass(PassState& pass) {
  topics::CloseDataFile(pass.file);
  console::StopAllTones();
  topics::termTable = topics::TermTable{};
  pass = PassState{};
}

// The line of each call below that can fail is its address in the fatal
// report, which users quote and the recorded sessions compare. Keep these
// calls on their lines: whatever is added above them moves them, so new steps
// go further down (which is why AskOptions and the later steps stand there).

void ReadTopicList(PassState& pass) {
  topics::OpenDataFile(pass.file, ".\\DATLOC.DAT");
  pass.topicCount = topics::ReadIntegerField(pass.file, topics::kCountOfTopics);
  pass.topicCount = std::min(pass.topicCount, topics::kMaxTopics);
  pass.topicList.names = topics::MakeTextTable(pass.topicCount, pass.file);
  pass.topicList.files = topics::MakeTextTable(pass.topicCount);
  topics::LoadTopicList(pass.file, pass.topicCount, pass.topicList);
}

void ChooseTopic(PassState& pass) {
  dialogue::ShowBanner();
  dialogue::ChooseTopic(pass.topicPath, pass.topicCount, pass.topicList);
}

// The "Reading" line stays on the screen while the topic file is read.
void ReadTopic(PassState& pass) {
  console::ClearScreen();
  console::PrintText("Reading ");
  console::PrintLine(pass.topicPath, pass.topicList.encoding);
  console::Refresh();
  topics::CloseDataFile(pass.file);
  topics::OpenTopicFile(pass.file, pass.topicPath, pass.topicList);
  pass.termCount = topics::ReadIntegerField(pass.file, topics::kCountOfTerms);
  topics::termTable.terms = topics::MakeViewTable(pass.termCount, pass.file);
  topics::termTable.definitions = topics::MakeViewTable(pass.termCount);
  pass.termOrder = topics::MakeTable<std::int16_t>(pass.termCount);
  topics::LoadTerms(pass.file, pass.termCount);
  topics::CloseDataFile(pass.file);
}

void AskOptions(PassState& pass) {
  dialogue::ShowBanner();
  dialogue::AskSound(pass.options.soundOn);
  dialogue::ShowBanner();
  dialogue::AskOrder(pass.options.randomOrder);
}

void Review(PassState& pass) {
  review::SetHistoryTopic(pass.topicList.files[pass.topicList.chosen],
                          pass.topicList.encoding);
  review::RunReview(pass.termCount, pass.options.soundOn,
                    pass.options.randomOrder, pass.termOrder);
}

void AskWhetherToQuit(PassState& pass) {
  dialogue::ShowBanner();
  dialogue::AskRepeat(pass.quitRequested);
}

}  // namespace

void MainLoop() {
  PassState pass;
  for (;;) {
    ResetPass(pass);
    AskOptions(pass);
    ReadTopicList(pass);
    ChooseTopic(pass);
    ReadTopic(pass);
    Review(pass);
    AskWhetherToQuit(pass);
    if (pass.quitRequested) console::EndProgram();
  }
}

}  // namespace control
