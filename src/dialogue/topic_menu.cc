// The topic menu: one lettered line a topic, redrawn until a letter is hit.
#include "dialogue/topic_menu.h"

#include "console/console.h"
#include "dialogue/key_reader.h"
#include "dialogue/prompts.h"

namespace dialogue {
namespace {

void ShowMenu(std::int16_t topicCount, const topics::TopicList& topics) {
  console::PrintLine("Select a topic to review:");
  console::PrintLine("");
  for (int i = 1; i <= topicCount; ++i) {
    std::string line(1, static_cast<char>(64 + i));
    line += ". " + topics.names[i] + ".";
    console::PrintLine(line, topics.encoding);
  }
}

}  // namespace

void ChooseTopic(std::string& topicPath, std::int16_t topicCount,
                 topics::TopicList& topics) {
  topicPath.clear();
  for (;;) {
    ShowMenu(topicCount, topics);
    std::string key = WaitKey();
    int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (code >= 65 && code <= 64 + topicCount) {
      topicPath = ".\\" + topics.files[code - 64];
      topics.chosen = static_cast<std::int16_t>(code - 64);
      return;
    }
    // Any other key draws the whole menu again below a fresh banner.
    ShowBanner();
  }
}

}  // namespace dialogue
