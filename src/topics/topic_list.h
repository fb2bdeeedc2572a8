// The topic list file and the lettered topic menu.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_encoding.h"
#include "topics/data_file.h"
#include "topics/table.h"

namespace topics {

inline constexpr std::int16_t kMaxTopics = 18;

// Entry i of both tables is topic i: its menu name and its file name, both
// in the encoding of the topic list file.
struct TopicList {
  Table<std::string> names;
  Table<std::string> files;
  console::TextEncoding encoding = console::TextEncoding::CodePage437;
};

// Reads the name and file name of topics 1 to topicCount from `file`, and
// the file's encoding. REQUIRES: both tables made with topicCount entries.
void LoadTopicList(DataFile& file, std::int16_t topicCount, TopicList& topics);

// Shows the menu below the banner until a topic's letter is pressed; sets
// topicPath to ".\" and that topic's file name.
void ChooseTopic(std::string& topicPath, std::int16_t topicCount,
                 const TopicList& topics);

}  // namespace topics
