// Adding a topic to the topic list while keeping every other byte of it:
// the count rewritten in place, and the new record put right after the last
// counted one, so that it becomes topic count + 1 whatever follows (records
// the count leaves out, the end mark 1Ah, or nothing at all).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "topic_tool/files/topic_files.h"
#include "topic_tool/writing/field_writer.h"

namespace topic_tool {

// The list with the record (name, file) added, or none when its count field
// is not a plain number that can be rewritten in place (it runs over a line
// break or holds NUL bytes).
std::optional<std::string> ListWithTopic(const DataFileText& list,
                                         const FieldForm& name,
                                         const FieldForm& file);

// A new topic list holding only the record (name, file).
std::string NewTopicList(bool utf8, const FieldForm& name,
                         const FieldForm& file);

}  // namespace topic_tool
