// Which topic of the list a user means by TOPIC on a command line: a letter
// of the menu, a topic's name, or the name of its file.
#pragma once

#include <string>

#include "topic_tool/files/topic_folder.h"

namespace topic_tool {

// The topic (from 1) that `topic` names in the folder's list, or 0 with the
// reason in `why`. A single letter is the menu's (A to R, any case); then a
// name as the list holds it (in UTF-8); then a file field, compared as the
// program looks file names up. A name that two topics share is refused.
int FindTopic(const TopicFolder& folder, const std::string& topic,
              std::string* why);

}  // namespace topic_tool
