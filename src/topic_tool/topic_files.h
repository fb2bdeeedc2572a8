// Reading data files with the program's own field reader, as the program
// reads them, so that what the tool checks, writes and exports can never
// disagree with the drill: topic files, and the topic list with the byte
// offsets that adding a topic to it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "topics/data_file.h"

namespace topic_tool {

// What is being read, for the report of a reader failure at the tool's top
// level.
struct ReadingPlace {
  std::string file;  // as the user would find it
  const char* what = "the count";
  int record = 0;  // from 1; 0 while reading the count
  int count = 0;   // what the count said
};

// The place of the read now under way (or that failed).
const ReadingPlace& CurrentReading();
// "the definition of term 5 (the count says 12 terms)"
std::string ReadingDescription(const ReadingPlace& place);

struct TopicText {
  bool utf8 = false;  // the file starts with the UTF-8 mark
  std::vector<std::string> terms;
  std::vector<std::string> definitions;
};

// Hands `fd` to the reader, past the UTF-8 mark if the file starts with
// one. Until the reader skips the mark itself, the tool does.
void AttachDescriptor(topics::DataFile& file, int fd, bool& utf8);

// Reads a topic as the program does: the count, then that many terms and
// definitions. `shownName` names it in a failure. A failure of the open or
// of a field ends through console::FatalError, as in the program.
TopicText ReadTopicAtPath(const std::string& path,
                          const std::string& shownName);
// Whether the topic at `path`, read as ReadTopicAtPath reads it, is `utf8`
// or not and holds exactly `cards` cards whose texts are `want(card,
// definition)` (card from 0). Each text is compared as it is read and none
// is kept. A failure of the reader ends as in ReadTopicAtPath.
bool TopicReadsAs(const std::string& path, const std::string& shownName,
                  bool utf8, std::size_t cards,
                  const std::function<std::string_view(std::size_t card,
                                                       bool definition)>& want);
// The same for a topic file's bytes.
TopicText ReadTopicBytes(const std::string& bytes,
                         const std::string& shownName);
// The same for a topic named as in the topic list, found by the program's
// name rules.
TopicText ReadTopicNamed(const std::string& name);

struct ListRecord {
  std::string name;
  std::string file;
  std::size_t start = 0;  // offset of the name field's first byte
};

struct TopicListText {
  std::string bytes{};  // the whole file
  bool utf8 = false;
  std::int16_t count = 0;             // as the count field says
  std::vector<ListRecord> records{};  // the counted ones (none for a count < 1)
  std::size_t countStart = 0;         // the count field's bytes
  std::string countBytes{};
  // Where the reader stood after the last counted record (or the count),
  // and whether it had met the end of the data there.
  std::size_t end = 0;
  bool endMet = false;
  std::size_t lastFieldStart = 0;  // first byte of the last field read
};

// Reads the topic list in `bytes` as the program reads it, every counted
// record (past the 18th too).
TopicListText ReadTopicList(std::string bytes, const std::string& shownName);

// The offset of the next byte the reader will take.
std::size_t BytesTaken(const topics::DataFile& file);

}  // namespace topic_tool
