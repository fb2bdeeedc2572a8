// The topic list read from its file.
#include "topics/topic_list.h"

#include <string>

#include <gtest/gtest.h>

namespace topics {
namespace {

// Loads a list from bytes in memory and checks its entries. The tables are made first, since
// LoadTopicList fills entries 1 to topicCount without making them.
TopicList ReadList(const std::string& bytes, std::int16_t topicCount) {
  DataFile file;
  ReadFromBytes(file, bytes);
  TopicList topics;
  topics.names = MakeTable<std::string>(topicCount);
  topics.files = MakeTable<std::string>(topicCount);
  LoadTopicList(file, topicCount, topics);
  CloseDataFile(file);
  return topics;
}

TEST(TopicList, ReadsNameThenFileOfEachRecord) {
  // The comma inside quotation marks belongs to the name, and a count of 2 leaves the third record
  // unread.
  TopicList topics = ReadList(
      "Capitals\r\nCAPITALS.DAT\r\n\"Elements, the first 20\",sub\\elem.dat\r\n"
      "never read,X\r\n",
      2);
  EXPECT_EQ(topics.names[1], "Capitals");
  EXPECT_EQ(topics.files[1], "CAPITALS.DAT");
  EXPECT_EQ(topics.names[2], "Elements, the first 20");
  EXPECT_EQ(topics.files[2], "sub\\elem.dat");
}

}  // namespace
}  // namespace topics
