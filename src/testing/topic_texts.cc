/*
 * Turns what the tool's data file reader returns into plain strings that tests can compare, from
 * bytes in memory or from a named file, keeping the reader's failure beside them.
 */
#include "testing/topic_texts.h"

namespace testing_fakes {

TopicTexts TextsOf(const topic_tool::DataFileText& file) {
  TopicTexts texts{.utf8 = file.utf8, .failure = file.failure};
  // Counting by seconds keeps only whole pairs: three firsts and two seconds give two terms.
  for (std::size_t i = 0; i < file.seconds.size(); ++i) {
    texts.terms.emplace_back(file.firsts[i].Text());
    texts.definitions.emplace_back(file.seconds[i].Text());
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

}  // namespace testing_fakes
