// The topic list and menu. Not built yet.
#include "topics/topic_list.h"

namespace topics {

void LoadTopicList(DataFile&, std::int16_t, TopicList&) {}

void ChooseTopic(std::string& topicPath, std::int16_t, const TopicList&) {
  topicPath = ".\\";
}

}  // namespace topics
