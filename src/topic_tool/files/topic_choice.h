// Which topic a user means by the word on a command line: what `list` shows
// it by (its menu letter, or its number past the menu), its name, or the
// name of its file.
#pragma once

#include <string>

#include "topic_tool/files/diagnostics.h"
#include "topic_tool/files/topic_folder.h"
#include "topics/data_file.h"

namespace topic_tool {

struct TopicChoice {
  int topic = 0;         // its place in the list, from 1; 0: not listed
  std::string fileName;  // as the list names it, or as given
  // A file the list does not name, given by a path that is opened as it is
  // (absolute, or with "..", which the program's name rules do not take);
  // empty when the program's name rules find `fileName`.
  std::string path{};
};

// The topic `word` names in `folder`'s list, tried in this order: a menu
// letter (A to R, either case, for a topic the menu shows), a number from 19
// for a topic past the menu, a topic's name (as UTF-8), a topic's file name
// (by the program's name rules). A bare word that is a letter and also a
// file's name is the topic; "./B" is the file. With `anyFile`, a data file
// the list does not name is taken too, found by the program's name rules or
// else by its path. False with the reason in `diagnostics` when none fits,
// or when a name fits more than one topic.
bool FindTopic(const TopicFolder& folder, const std::string& word, bool anyFile,
               TopicChoice& choice, Diagnostics& diagnostics);
// The same among the listed topics only: the topic (from 1), or 0 with the
// reason in `why`.
int FindTopic(const TopicFolder& folder, const std::string& word,
              std::string* why);

// For a verb that reads one topic file and needs no list: the topic or file
// `word` names, as FindTopic with `anyFile` finds it in the current folder.
// A list the program cannot read names no topic, so a file is then taken
// by its name alone; when none is, `failure` holds the list's failure.
bool FindTopicFile(const std::string& word, TopicChoice& choice,
                   Diagnostics& diagnostics, topics::FileFailure& failure);

}  // namespace topic_tool
