// Letters first, since a one-letter name is rare and the menu's letters are
// what a user of the program knows the topics by.
#include "topic_tool/files/topic_choice.h"

#include <algorithm>
#include <vector>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

int MenuLetter(const TopicFolder& folder, const std::string& word) {
  if (word.size() != 1) return 0;
  int letter = (word[0] & ~0x20) - 'A' + 1;
  std::size_t shown = std::min<std::size_t>(
      folder.list.seconds.size(), static_cast<std::size_t>(topics::kMaxTopics));
  return letter >= 1 && static_cast<std::size_t>(letter) <= shown ? letter : 0;
}

std::string NameOf(const TopicFolder& folder, const PlacedText& name) {
  return folder.list.utf8 ? std::string(name.Text())
                          : text::Utf8OfCodePage(name.Text());
}

bool Refuse(Diagnostics& diagnostics, const std::string& word,
            const std::string& why) {
  Report(diagnostics, {.file = word, .level = Level::Error, .text = why});
  return false;
}

}  // namespace

bool FindTopic(const TopicFolder& folder, const std::string& word, bool anyFile,
               TopicChoice& choice, Diagnostics& diagnostics) {
  // Only whole records: a record cut off by a failure has no file.
  const std::vector<PlacedText>& names = folder.list.firsts;
  const std::vector<PlacedText>& files = folder.list.seconds;
  auto take = [&](int topic) {
    choice.topic = topic;
    choice.fileName = files[topic - 1].Text();
    return true;
  };
  if (int letter = MenuLetter(folder, word)) return take(letter);
  std::vector<int> named;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (NameOf(folder, names[i]) == word)
      named.push_back(static_cast<int>(i + 1));
  }
  if (named.size() > 1) {
    std::string topics;
    for (std::size_t i = 0; i < named.size(); ++i) {
      if (i > 0) topics += i + 1 == named.size() ? " and " : ", ";
      topics += std::to_string(named[i]);
    }
    return Refuse(diagnostics, word,
                  "topics " + topics +
                      " have this name; name the topic by its letter or "
                      "its file");
  }
  if (named.size() == 1) return take(named[0]);
  if (int listed = ListedTopic(folder, word)) return take(listed);
  topics::NameResolution resolved;
  int error = topics::ResolveDataFileName(word, resolved);
  if (anyFile && error == 0) {
    choice = {.topic = 0, .fileName = word};
    return true;
  }
  return Refuse(
      diagnostics, word,
      folder.hasList
          ? "no topic of this letter, name or file in " + folder.listName
          : "there is no topic list (" + std::string(kTopicListName) +
                ") in this folder" +
                (anyFile ? ", and " + console::ErrorMessage(error) : ""));
}

int FindTopic(const TopicFolder& folder, const std::string& word,
              std::string* why) {
  TopicChoice choice;
  Diagnostics diagnostics;
  if (FindTopic(folder, word, false, choice, diagnostics)) return choice.topic;
  if (!diagnostics.messages.empty()) *why = diagnostics.messages.back().text;
  return 0;
}

}  // namespace topic_tool
