// Splicing one record and a new count into the bytes of a topic list.
#include "topic_tool/writing/topic_list_edit.h"

namespace topic_tool {

std::optional<std::string> ListWithTopic(const DataFileText& list,
                                         const FieldForm& name,
                                         const FieldForm& file) {
  const std::string& bytes = list.bytes;
  std::size_t countEnd = list.countStart + list.countBytes.size();
  // The field's bytes must be exactly those the reader collected.
  if (bytes.compare(list.countStart, list.countBytes.size(), list.countBytes) !=
          0 ||
      list.countBytes.find('\n') != std::string::npos)
    return std::nullopt;
  int counted = list.count < 1 ? 0 : list.count;
  std::string record;
  AppendField(record, name);
  AppendField(record, file);
  std::string out =
      bytes.substr(0, list.countStart) + std::to_string(counted + 1);
  if (!list.endMet) {
    out.append(bytes, countEnd, list.end - countEnd);
    out += record;
  } else if (counted == 0) {
    // The count ran into the end of the data: it needs a line end now.
    out += "\r\n" + record;
  } else {
    // So did the last counted field (unterminated, an unclosed quotation
    // mark, a CR at the very end): it is written again in the tool's form,
    // with its line end, so that the new record cannot run into it.
    out.append(bytes, countEnd, list.lastFieldStart - countEnd);
    AppendField(out, FormOf(list.seconds.back().text));
    out += record;
  }
  out.append(bytes, list.end);
  return out;
}

std::string NewTopicList(bool utf8, const FieldForm& name,
                         const FieldForm& file) {
  std::string bytes = utf8 ? std::string(kUtf8Mark) : std::string();
  bytes += "1\r\n";
  AppendField(bytes, name);
  AppendField(bytes, file);
  return bytes;
}

}  // namespace topic_tool
