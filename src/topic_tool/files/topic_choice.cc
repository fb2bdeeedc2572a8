// Letters first, since a one-letter name would otherwise hide a menu row.
#include "topic_tool/files/topic_choice.h"

#include <algorithm>

#include "text/code_page_text.h"
#include "topics/topic_list.h"

namespace topic_tool {

int FindTopic(const TopicFolder& folder, const std::string& topic,
              std::string* why) {
  const std::vector<ListRecord>& records = folder.list.records;
  if (!folder.hasList || records.empty()) {
    *why = folder.hasList ? "the topic list holds no topic"
                          : "there is no topic list (DATLOC.DAT) here";
    return 0;
  }
  int shown = std::min(static_cast<int>(records.size()),
                       static_cast<int>(topics::kMaxTopics));
  if (topic.size() == 1) {
    int letter = (topic[0] & ~0x20) - 'A';
    if (letter >= 0 && letter < shown) return letter + 1;
  }
  int found = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::string name = folder.list.utf8 ? records[i].name
                                        : text::Utf8OfCodePage(records[i].name);
    if (name != topic) continue;
    if (found != 0) {
      *why = "topics " + std::to_string(found) + " and " +
             std::to_string(i + 1) +
             " have this name; name the topic by its letter or file";
      return 0;
    }
    found = static_cast<int>(i + 1);
  }
  if (found != 0) return found;
  found = ListedTopic(folder, topic);
  if (found != 0) return found;
  *why = "no topic has this letter, name or file in the topic list";
  return 0;
}

}  // namespace topic_tool
