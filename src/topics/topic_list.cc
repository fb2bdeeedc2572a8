// The topic list: its records, and the file of the topic chosen from them.
#include "topics/topic_list.h"

#include <string>

namespace topics {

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

// Each topic's file name field's line is noted for OpenTopicFile's words.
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

}  // namespace topics
