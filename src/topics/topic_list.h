// The topic list file: the topics the menu offers, and the opening of the
// one chosen.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "text/text_encoding.h"
#include "topics/data_file.h"
#include "topics/table.h"

namespace topics {

inline constexpr std::int16_t kMaxTopics = 18;

// Entry i of both tables is topic i: its menu name and its file name, both
// in the encoding of the topic list file.
struct TopicList {
  Table<std::string> names;
  Table<std::string> files;
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
  // For the words of a failure to open a topic's file, once the list is
  // closed: the list as found on disk, the line of each topic's file name
  // field in it ([i - 1] for topic i; 0 when unknown), the topic chosen.
  std::string listName;
  int fileLines[kMaxTopics] = {};
  std::int16_t chosen = 0;
};

// Reads the name and file name of topics 1 to topicCount from `file`, and
// the file's encoding. REQUIRES: both tables made with topicCount entries.
void LoadTopicList(DataFile& file, std::int16_t topicCount, TopicList& topics);

// Opens topicPath, the file of the topic chosen; a failure names the topic
// and the line of the list that gave the name.
void OpenTopicFile(
    DataFile& file, std::string_view topicPath, const TopicList& topics,
    std::source_location where = std::source_location::current());

}  // namespace topics
