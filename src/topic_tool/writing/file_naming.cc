// Making an 8.3 topic file name.
#include "topic_tool/writing/file_naming.h"

#include "text/code_page_text.h"
#include "text/unicode_text.h"

namespace topic_tool {

std::string NewTopicFileName(
    std::string_view topicName,
    const std::function<bool(const std::string&)>& taken) {
  int replaced = 0;
  std::string stem =
      text::AsciiLettersOf(text::DecodeUtf8Lossy(topicName, replaced))
          .substr(0, 8);
  if (stem.empty()) stem = "TOPIC";
  if (!taken(stem + ".DAT")) return stem + ".DAT";
  for (int n = 1; n <= 9999; ++n) {
    std::string tail = "~" + std::to_string(n);
    // The stem gives up as many characters as the tail needs to stay within eight: TOPICSAB
    // becomes TOPICS~1, then TOPIC~10, while a short stem such as AB stays whole as AB~1.
    std::string name = stem.substr(0, 8 - tail.size()) + tail + ".DAT";
    if (!taken(name)) return name;
  }
  return "";
}

}  // namespace topic_tool
