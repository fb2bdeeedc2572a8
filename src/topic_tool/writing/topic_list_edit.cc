// Splicing records and a new count into the bytes of a topic list.
#include "topic_tool/writing/topic_list_edit.h"

#include <memory>

#include <sys/mman.h>
#include <unistd.h>

#include "console/program_end.h"
#include "topic_tool/writing/atomic_file.h"
#include "topics/data_file.h"

namespace topic_tool {
namespace {

// Whether the count field's bytes are exactly those the reader collected,
// on one line, so that a new number can take their place.
bool CountRewritable(const TopicListText& list) {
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

RecordBytes SplitRecords(const TopicListText& list) {
  const std::string& bytes = list.bytes;
  std::size_t countEnd = list.countStart + list.countBytes.size();
  RecordBytes split;
  split.head = bytes.substr(0, list.countStart);
  std::size_t first =
      list.records.empty() ? list.end : list.records.front().start;
  split.beforeRecords = bytes.substr(countEnd, first - countEnd);
  for (std::size_t i = 0; i < list.records.size(); ++i) {
    std::size_t end =
        i + 1 < list.records.size() ? list.records[i + 1].start : list.end;
    split.records.push_back(
        bytes.substr(list.records[i].start, end - list.records[i].start));
  }
  split.tail = bytes.substr(list.end);
  return split;
}

// The last record when the data ended in it: its file field written again
// in the tool's form, with its line end, so that no record after it can run
// into it (see ListWithTopic).
std::string Terminated(const TopicListText& list) {
  std::string record =
      list.bytes.substr(list.records.back().start,
                        list.lastFieldStart - list.records.back().start);
  AppendField(record, FormOf(list.records.back().file));
  return record;
}

std::string Joined(const RecordBytes& split, std::size_t count) {
  std::string out = split.head + std::to_string(count) + split.beforeRecords;
  for (const std::string& record : split.records) out += record;
  return out + split.tail;
}

// Where the name field of each counted record ends with its separator, read
// again with the program's reader from the bytes it has read once without a
// fault.
std::vector<std::size_t> NameFieldEnds(const TopicListText& list) {
  std::vector<std::size_t> starts;
  int fd = memfd_create("quillory-topic", MFD_CLOEXEC);
  if (fd < 0 || write(fd, list.bytes.data(), list.bytes.size()) !=
                    static_cast<ssize_t>(list.bytes.size())) {
    if (fd >= 0) close(fd);
    console::FatalError(console::kOutOfMemory);
  }
  lseek(fd, 0, SEEK_SET);
  auto file = std::make_unique<topics::DataFile>();
  AttachDescriptor(*file, fd, "DATLOC.DAT");
  topics::ReadIntegerField(*file, topics::kCountOfTopics);
  for (std::size_t i = 1; i <= list.records.size(); ++i) {
    int record = static_cast<int>(i);
    topics::ReadTextField(*file, {topics::FieldRole::TopicName, record});
    starts.push_back(static_cast<std::size_t>(topics::ReaderOffset(*file)));
    topics::ReadTextField(*file, {topics::FieldRole::TopicFile, record});
  }
  topics::CloseDataFile(*file);
  return starts;
}

}  // namespace

std::optional<std::string> ListWithTopic(const TopicListText& list,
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
    AppendField(out, FormOf(list.records.back().file));
    out += record;
  }
  out.append(bytes, list.end);
  return out;
}

std::optional<std::string> ListWithoutTopic(const TopicListText& list,
                                            std::size_t index) {
  if (!CountRewritable(list) || index >= list.records.size())
    return std::nullopt;
  RecordBytes split = SplitRecords(list);
  split.records.erase(split.records.begin() + static_cast<long>(index));
  return Joined(split, list.records.size() - 1);
}

std::optional<std::string> ListWithName(const TopicListText& list,
                                        std::size_t index,
                                        const FieldForm& name) {
  if (!CountRewritable(list) || index >= list.records.size())
    return std::nullopt;
  RecordBytes split = SplitRecords(list);
  std::size_t start = list.records[index].start;
  std::size_t nameEnd = NameFieldEnds(list)[index];
  std::string record;
  AppendField(record, name);
  record += split.records[index].substr(nameEnd - start);
  split.records[index] = std::move(record);
  return Joined(split, list.records.size());
}

std::optional<std::string> ListWithTopicMoved(const TopicListText& list,
                                              std::size_t from,
                                              std::size_t to) {
  std::size_t count = list.records.size();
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

std::string NewTopicList(bool utf8, const FieldForm& name,
                         const FieldForm& file) {
  std::string bytes = utf8 ? std::string(kUtf8Mark) : std::string();
  bytes += "1\r\n";
  AppendField(bytes, name);
  AppendField(bytes, file);
  return bytes;
}

}  // namespace topic_tool

namespace topic_tool {

bool ReplaceTopicFile(const std::string& path, std::string_view bytes,
                      std::string* error) {
  PendingFile pending;
  return WritePending(path, bytes, pending, error) &&
         CommitPending(pending, error);
}

}  // namespace topic_tool
