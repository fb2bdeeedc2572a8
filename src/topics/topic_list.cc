// The topic list and the lettered menu that picks a topic from it.
#include "topics/topic_list.h"

#include "console/console.h"
#include "control/key_reader.h"
#include "control/prompts.h"

namespace topics {
namespace {

void ShowMenu(std::int16_t topicCount, const TopicList& topics) {
  console::PrintLine("Select a topic to review:");
  console::PrintLine("");
  for (int i = 1; i <= topicCount; ++i) {
    std::string line(1, static_cast<char>(64 + i));
    line += ". " + topics.names[i] + ".";
    console::PrintLine(line, topics.encoding);
  }
}

}  // namespace

void LoadTopicList(DataFile& file, std::int16_t topicCount, TopicList& topics) {
  for (int i = 1; i <= topicCount; ++i) {
    topics.names[i] = ReadTextField(file);
    topics.files[i] = ReadTextField(file);
  }
  topics.encoding = file.encoding;
}

void ChooseTopic(std::string& topicPath, std::int16_t topicCount,
                 const TopicList& topics) {
  topicPath.clear();
  for (;;) {
    ShowMenu(topicCount, topics);
    std::string key = control::WaitKey();
    int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (code >= 65 && code <= 64 + topicCount) {
      topicPath = ".\\" + topics.files[code - 64];
      return;
    }
    // Any other key draws the whole menu again below a fresh banner.
    control::ShowBanner();
  }
}

}  // namespace topics
