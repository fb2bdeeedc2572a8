// The topic list and the lettered menu that picks a topic from it.
#include "topics/topic_list.h"

#include "console/console.h"
#include "control/key_reader.h"
#include "control/prompts.h"

namespace topics {
namespace {

// Reads the topic list, lets a key pick an entry and opens that entry's file. LoadTopicList fills
// the tables first; ChooseTopic then records the choice in the same TopicList, where OpenTopicFile
// finds it to describe a failure.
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
    topics.names[i] = ReadTextField(file, {FieldRole::TopicName, i});
    topics.files[i] = ReadTextField(file, {FieldRole::TopicFile, i});
    // Asked for right after the file name is read, while FieldStart still refers to that field.
    std::optional<TextPosition> at = PositionAt(file, FieldStart(file));
    topics.fileLines[i - 1] = at ? at->line : 0;
  }
  topics.encoding = file.encoding;
  topics.listName = ShownName(file);
}

void ChooseTopic(std::string& topicPath, std::int16_t topicCount,
                 TopicList& topics) {
  topicPath.clear();
  for (;;) {
    ShowMenu(topicCount, topics);
    std::string key = control::WaitKey();
    // An empty key becomes 0, which matches no letter.
    int code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    // With 3 topics, codes 65 to 67 are taken: B is 66 and picks entry 2.
    if (code >= 65 && code <= 64 + topicCount) {
      topicPath = ".\\" + topics.files[code - 64];
      topics.chosen = static_cast<std::int16_t>(code - 64);
      return;
    }
    // Any other key draws the whole menu again below a fresh banner.
    control::ShowBanner();
  }
}

void OpenTopicFile(DataFile& file, std::string_view topicPath,
                   const TopicList& topics, std::source_location where) {
  NameSource namedBy;
  namedBy.encoding = topics.encoding;
  // Keeps the index into fileLines in range. While chosen is still 0, no source is named.
  if (topics.chosen >= 1 && topics.chosen <= kMaxTopics) {
    namedBy.place = topics.listName;
    if (int line = topics.fileLines[topics.chosen - 1]) {
      namedBy.place += ":" + std::to_string(line);
    }
    namedBy.who = std::string("topic ") + static_cast<char>(64 + topics.chosen);
  }
  OpenDataFile(file, topicPath, namedBy, where);
}

}  // namespace topics
