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

struct TopicText {
  bool utf8 = false;  // the file starts with the UTF-8 mark
  std::vector<std::string> terms;
  std::vector<std::string> definitions;
};

// Hands `fd`, at its first byte, to the reader; `shownName` names the file
// in the words of a failure. The reader closes it.
void AttachDescriptor(topics::DataFile& file, int fd,
                      const std::string& shownName);

// A failure of the field reader or of opening a data file, in the form of
// every other message: "FILE:LINE:COLUMN: error: MESSAGE: WHAT", with the
// program's own message and the words of its line on standard error.
std::string ReaderFailureText(const console::ProgramEnd& end);

// Reads the topic in `bytes` as the program does: the count, then that many
// terms and definitions. `shownName` names it in a failure. A failure of a
// field ends through console::FatalError, as in the program, with the same
// words.
TopicText ReadTopicBytes(const std::string& bytes,
                         const std::string& shownName);
// The same for a topic named as in the topic list, found by the program's
// name rules.
TopicText ReadTopicNamed(const std::string& name);

// Whether the topic at `path`, read as the program reads it, is `utf8` or
// not and holds exactly `cards` cards whose texts are `want(card,
// definition)` (card from 0). Each text is compared as it is read and none
// is kept. A failure ends as in ReadTopicBytes.
bool TopicReadsAs(const std::string& path, const std::string& shownName,
                  bool utf8, std::size_t cards,
                  const std::function<std::string_view(std::size_t card,
                                                       bool definition)>& want);

// The same, with each text handed to `same(card, definition, text)`, for a
// caller that no longer holds the texts but knows them by a digest.
bool TopicReadsAlike(const std::string& path, const std::string& shownName,
                     bool utf8, std::size_t cards,
                     const std::function<bool(std::size_t card, bool definition,
                                              std::string_view text)>& same);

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

}  // namespace topic_tool
