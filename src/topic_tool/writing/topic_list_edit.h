// Editing the topic list while keeping every other byte of it: the count
// rewritten in place, and the counted records added, taken out, renamed or
// moved, so that whatever follows them (records the count leaves out, the
// end mark 1Ah, or nothing at all) stays where it is. A new record goes right
// after the last counted one, so that it becomes topic count + 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/field_writer.h"
#include "topic_tool/writing/write_guard.h"

namespace topic_tool {

// The list with the record (name, file) added, or none when its count field
// is not a plain number that can be rewritten in place (it runs over a line
// break or holds NUL bytes).
std::optional<std::string> ListWithTopic(const DataFileText& list,
                                         const FieldForm& name,
                                         const FieldForm& file);

// The list without counted record `index` (from 0), or none as above.
std::optional<std::string> ListWithoutTopic(const DataFileText& list,
                                            std::size_t index);

// The list with the name of record `index` replaced, its file field and
// everything else kept, or none as above.
std::optional<std::string> ListWithName(const DataFileText& list,
                                        std::size_t index,
                                        const FieldForm& name);

// The list with record `from` moved to place `to` (both from 0), the others
// keeping their order, or none as above. A record moved off the end gets a
// line end if it had none.
std::optional<std::string> ListWithTopicMoved(const DataFileText& list,
                                              std::size_t from, std::size_t to);

// A new topic list holding only the record (name, file).
std::string NewTopicList(bool utf8, const FieldForm& name,
                         const FieldForm& file);

// A record of a topic that an import adds.
struct NewRecord {
  FieldForm name;
  FieldForm file;
};

// As ListWithTopic and NewTopicList, with several records, in their order,
// in one change.
std::optional<std::string> ListWithTopics(
    const DataFileText& list, const std::vector<NewRecord>& records);
std::string NewTopicList(bool utf8, const std::vector<NewRecord>& records);

}  // namespace topic_tool

namespace topic_tool {

// Replaces the file of a listed topic with `bytes`, whole or not at all,
// while its record in the list stays as it is, byte for byte. False with
// the system's reason in `error`.
bool ReplaceTopicFile(const WriteGuard& guard, const std::string& path,
                      std::string_view bytes, std::string* error);

}  // namespace topic_tool
