// Topics as the program's field reader reads them, for the tests of the
// tool: the texts alone, and topic files written from field forms.
#pragma once

#include <string>
#include <vector>

#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/field_writer.h"

namespace testing_fakes {

struct TopicTexts {
  bool utf8 = false;
  std::vector<std::string> terms{};
  std::vector<std::string> definitions{};
  // The reader's failure, if it stopped; the texts are then those before it.
  topics::FileFailure failure;
};

TopicTexts TextsOf(const topic_tool::DataFileText& file);
// The topic in `bytes`, and the one named as in the topic list.
TopicTexts ReadTopicBytes(const std::string& bytes);
TopicTexts ReadTopicNamed(const std::string& name);
// The topic list in `bytes`, as the tool reads it to add a topic.
topic_tool::DataFileText ReadTopicList(const std::string& bytes,
                                       const std::string& shownName);

}  // namespace testing_fakes
