#include "testing/topic_texts.h"

namespace testing_fakes {

TopicTexts TextsOf(const topic_tool::DataFileText& file) {
  TopicTexts texts{.utf8 = file.utf8, .failure = file.failure};
  for (std::size_t i = 0; i < file.seconds.size(); ++i) {
    texts.terms.push_back(file.firsts[i].text);
    texts.definitions.push_back(file.seconds[i].text);
  }
  return texts;
}

TopicTexts ReadTopicBytes(const std::string& bytes) {
  return TextsOf(topic_tool::ReadDataFile(bytes, "t", {}));
}

TopicTexts ReadTopicNamed(const std::string& name) {
  return TextsOf(topic_tool::ReadNamedDataFile(".\\" + name, {}, {}));
}

topic_tool::DataFileText ReadTopicList(const std::string& bytes,
                                       const std::string& shownName) {
  return topic_tool::ReadDataFile(
      bytes, shownName,
      {.kind = topic_tool::DataKind::List, .countMakesTable = false});
}

std::string TopicFileBytes(
    bool utf8, const std::vector<topic_tool::FieldForm>& terms,
    const std::vector<topic_tool::FieldForm>& definitions) {
  std::string bytes;
  if (utf8) bytes += topic_tool::kUtf8Mark;
  bytes += std::to_string(terms.size()) + "\r\n";
  for (std::size_t i = 0; i < terms.size(); ++i) {
    topic_tool::AppendField(bytes, terms[i]);
    topic_tool::AppendField(bytes, definitions[i]);
  }
  return bytes;
}

}  // namespace testing_fakes
