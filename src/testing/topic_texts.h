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

// A topic file: the mark for a UTF-8 topic, the count, then each term and
// its definition, one field a line.
std::string TopicFileBytes(
    bool utf8, const std::vector<topic_tool::FieldForm>& terms,
    const std::vector<topic_tool::FieldForm>& definitions);

}  // namespace testing_fakes
