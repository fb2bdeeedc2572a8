// The lettered menu that picks a topic from the topic list.
#pragma once

#include <cstdint>
#include <string>

#include "topics/topic_list.h"

namespace dialogue {

// Shows the menu below the banner until a topic's letter is pressed; sets
// topicPath to ".\" and that topic's file name, and notes the topic chosen.
void ChooseTopic(std::string& topicPath, std::int16_t topicCount,
                 topics::TopicList& topics);

}  // namespace dialogue
