// Splicing records and a new count into the bytes of a topic list.
#include "topic_tool/writing/topic_list_edit.h"

#include "topic_tool/writing/atomic_file.h"

namespace topic_tool {
namespace {

// Whether the count field's bytes are exactly those the reader collected,
// on one line, so that a new number can take their place.
bool CountRewritable(const DataFileText& list) {
  return list.bytes.compare(list.countStart, list.countBytes.size(),
                            list.countBytes) == 0 &&
         list.countBytes.find('\n') == std::string::npos;
}

// The counted records' bytes, each from its name field's first byte to the
// next one's (the last to where the reader stopped), and what stands before
// and after them.
struct RecordBytes {
  std::string head;  // up to the count field
  std::string beforeRecords;
  std::vector<std::string> records;
  std::string tail;
};

RecordBytes SplitRecords(const DataFileText& list) {
  std::string_view bytes = list.bytes;
  std::size_t countEnd = list.countStart + list.countBytes.size();
  RecordBytes split;
  split.head = bytes.substr(0, list.countStart);
  std::size_t first =
      list.seconds.empty() ? list.end : list.firsts.front().start;
  split.beforeRecords = bytes.substr(countEnd, first - countEnd);
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    std::size_t end =
        i + 1 < list.seconds.size() ? list.firsts[i + 1].start : list.end;
    split.records.emplace_back(
        bytes.substr(list.firsts[i].start, end - list.firsts[i].start));
  }
  split.tail = bytes.substr(list.end);
  return split;
}

// The last record when the data ended in it: its file field written again
// in the tool's form, with its line end, so that no record after it can run
// into it (see ListWithTopic).
std::string Terminated(const DataFileText& list) {
  std::size_t start = list.firsts[list.seconds.size() - 1].start;
  std::string record(list.bytes.substr(start, list.lastFieldStart - start));
  AppendField(record, FormOf(std::string(list.seconds.back().Text())));
  return record;
}

std::string Joined(const RecordBytes& split, std::size_t count) {
  std::string out = split.head + std::to_string(count) + split.beforeRecords;
  for (const std::string& record : split.records) out += record;
  return out + split.tail;
}

// Where the name field of each counted record ends with its separator.
std::vector<std::size_t> NameFieldEnds(const DataFileText& list) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < list.seconds.size(); ++i) {
    ends.push_back(list.firsts[i].end);
  }
  return ends;
}

}  // namespace

std::optional<std::string> ListWithTopics(
    const DataFileText& list, const std::vector<NewRecord>& records) {
  std::string_view bytes = list.bytes;
  std::size_t countEnd = list.countStart + list.countBytes.size();
  // The field's bytes must be exactly those the reader collected.
  if (bytes.compare(list.countStart, list.countBytes.size(), list.countBytes) !=
          0 ||
      list.countBytes.find('\n') != std::string::npos)
    return std::nullopt;
  int counted = list.count < 1 ? 0 : list.count;
  std::string record;
  for (const NewRecord& added : records) {
    AppendField(record, added.name);
    AppendField(record, added.file);
  }
  std::string out(bytes.substr(0, list.countStart));
  out += std::to_string(counted + records.size());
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
    AppendField(out, FormOf(std::string(list.seconds.back().Text())));
    out += record;
  }
  out.append(bytes, list.end);
  return out;
}

std::optional<std::string> ListWithTopic(const DataFileText& list,
                                         const FieldForm& name,
                                         const FieldForm& file) {
  return ListWithTopics(list, {{.name = name, .file = file}});
}

std::optional<std::string> ListWithoutTopic(const DataFileText& list,
                                            std::size_t index) {
  if (!CountRewritable(list) || index >= list.seconds.size())
    return std::nullopt;
  RecordBytes split = SplitRecords(list);
  split.records.erase(split.records.begin() + static_cast<long>(index));
  return Joined(split, list.seconds.size() - 1);
}

std::optional<std::string> ListWithName(const DataFileText& list,
                                        std::size_t index,
                                        const FieldForm& name) {
  if (!CountRewritable(list) || index >= list.seconds.size())
    return std::nullopt;
  RecordBytes split = SplitRecords(list);
  std::size_t start = list.firsts[index].start;
  std::size_t nameEnd = NameFieldEnds(list)[index];
  std::string record;
  AppendField(record, name);
  record += split.records[index].substr(nameEnd - start);
  split.records[index] = std::move(record);
  return Joined(split, list.seconds.size());
}

std::optional<std::string> ListWithTopicMoved(const DataFileText& list,
                                              std::size_t from,
                                              std::size_t to) {
  std::size_t count = list.seconds.size();
  if (!CountRewritable(list) || from >= count || to >= count)
    return std::nullopt;
  RecordBytes split = SplitRecords(list);
  if (list.endMet && from != to && (from == count - 1 || to == count - 1)) {
    // The last record changes: the one that ends the data now needs no line
    // end, but the one it was must get one.
    split.records.back() = Terminated(list);
  }
  std::string moved = std::move(split.records[from]);
  split.records.erase(split.records.begin() + static_cast<long>(from));
  split.records.insert(split.records.begin() + static_cast<long>(to),
                       std::move(moved));
  return Joined(split, count);
}

std::string NewTopicList(bool utf8, const std::vector<NewRecord>& records) {
  std::string bytes = utf8 ? std::string(kUtf8Mark) : std::string();
  bytes += std::to_string(records.size()) + "\r\n";
  for (const NewRecord& record : records) {
    AppendField(bytes, record.name);
    AppendField(bytes, record.file);
  }
  return bytes;
}

std::string NewTopicList(bool utf8, const FieldForm& name,
                         const FieldForm& file) {
  return NewTopicList(utf8, {{.name = name, .file = file}});
}

}  // namespace topic_tool

namespace topic_tool {

bool ReplaceTopicFile(const WriteGuard& guard, const std::string& path,
                      std::string_view bytes, std::string* error) {
  PendingFile pending;
  return WritePending(guard, WriteRole::TopicFile, path, bytes, pending,
                      error) &&
         CommitPending(pending, error);
}

}  // namespace topic_tool
