// Which topic a user means by the word on a command line: the letter the
// menu shows it under, its name, or the name of its file.
#pragma once

#include <string>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_folder.h"

namespace topic_tool {

struct TopicChoice {
  int topic = 0;         // its place in the list, from 1; 0: not listed
  std::string fileName;  // as the list names it, or as given
};

// The topic `word` names in `folder`'s list, tried in this order: a menu
// letter (A to R, either case, for a topic the menu shows), a topic's name
// (as UTF-8), a topic's file name (by the program's name rules). With
// `anyFile`, a data file the list does not name is taken too. False with the
// reason in `diagnostics` when none fits, or when a name fits more than one
// topic.
bool FindTopic(const TopicFolder& folder, const std::string& word, bool anyFile,
               TopicChoice& choice, Diagnostics& diagnostics);
// The same among the listed topics only: the topic (from 1), or 0 with the
// reason in `why`.
int FindTopic(const TopicFolder& folder, const std::string& word,
              std::string* why);

}  // namespace topic_tool
