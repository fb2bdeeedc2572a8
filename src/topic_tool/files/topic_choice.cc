// Letters and numbers first, since a one-letter name is rare and they are
// what a user of the program knows the topics by, in the menu and in `list`.
#include "topic_tool/files/topic_choice.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

#include "console/program_end.h"
#include "text/code_page_text.h"
#include "topics/file_access.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Clearing bit 0x20 folds lower case onto upper: 'c' (0x63) becomes 'C' (0x43) and gives 3. Other
// characters pass through the same sum, so '1' gives -47 and only the range check below turns it
// into 0, "not a menu letter".
int MenuLetter(const TopicFolder& folder, const std::string& word) {
  if (word.size() != 1) return 0;
  int letter = (word[0] & ~0x20) - 'A' + 1;
  std::size_t shown = std::min<std::size_t>(
      folder.list.seconds.size(), static_cast<std::size_t>(topics::kMaxTopics));
  return letter >= 1 && static_cast<std::size_t>(letter) <= shown ? letter : 0;
}

// "19" and on: a topic past the menu, numbered as `list` shows it.
int PastTheMenu(const TopicFolder& folder, const std::string& word) {
  if (word.empty() || word.size() > 5 || word[0] == '0' ||
      word.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  int number = std::stoi(word);
  return number > topics::kMaxTopics &&
                 static_cast<std::size_t>(number) <= folder.list.seconds.size()
             ? number
             : 0;
}

// A word the program's name rules cannot take but that names an ordinary
// file where it stands: an absolute path, or one through "..".
bool IsPathToFile(const std::string& word) {
  if (word.find('/') == std::string::npos) return false;
  struct stat status = {};
  return stat(word.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string NameOf(const TopicFolder& folder, const PlacedText& name) {
  return folder.list.utf8 ? std::string(name.Text())
                          : text::Utf8OfCodePage(name.Text());
}

// Always false, so that a caller can report and fail in one return; the word itself stands where a
// message names its file.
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
  if (int number = PastTheMenu(folder, word)) return take(number);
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
  // The program's names are relative to its folder: an absolute one is
  // opened as it is.
  if (anyFile && error == 0 && !word.starts_with("/")) {
    choice = {.topic = 0, .fileName = word};
    return true;
  }
  if (anyFile && IsPathToFile(word)) {
    choice = {.topic = 0, .fileName = word, .path = word};
    return true;
  }
  return Refuse(
      diagnostics, word,
      folder.hasList
          ? "no topic of this letter, number, name or file in " +
                folder.listName
          : "there is no topic list (" + std::string(kTopicListName) +
                ") in this folder" +
                (anyFile ? ", and " + console::ErrorMessage(error) : ""));
}

int FindTopic(const TopicFolder& folder, const std::string& word,
              std::string* why) {
  TopicChoice choice;
  Diagnostics diagnostics;
  // With `anyFile` false a success is a listed topic, so 0 is free to mean failure.
  if (FindTopic(folder, word, false, choice, diagnostics)) return choice.topic;
  if (!diagnostics.messages.empty()) *why = diagnostics.messages.back().text;
  return 0;
}

bool FindTopicFile(const std::string& word, TopicChoice& choice,
                   Diagnostics& diagnostics, topics::FileFailure& failure) {
  TopicFolder folder;
  Diagnostics listed;
  Diagnostics unlisted;
  if (ReadTopicFolder(folder, listed)) {
    if (FindTopic(folder, word, true, choice, unlisted)) return true;
    topics::NameResolution found;
    int error = topics::ResolveDataFileName(word, found);
    return Refuse(
        diagnostics, word,
        console::ErrorMessage(error == 0 ? console::kFileNotFound : error) +
            ": no such topic file, and no topic of this name or "
            "letter in the topic list");
  }
  if (FindTopic(TopicFolder{}, word, true, choice, unlisted)) return true;
  failure = folder.list.failure;
  if (!failure) {
    for (const Message& message : listed.messages) Report(diagnostics, message);
  }
  return false;
}

}  // namespace topic_tool
