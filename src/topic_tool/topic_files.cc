// Data files through topics::ReadIntegerField and topics::ReadTextField.
#include "topic_tool/topic_files.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "console/program_end.h"
#include "topic_tool/field_writer.h"
#include "topics/file_access.h"

namespace topic_tool {
namespace {

// Reads topics and the topic list through the topics:: field readers, keeping the texts and, for
// the list, where its fields lie. Each reading gets a descriptor from a path, a name or bytes in
// memory, then takes a count and that many pairs of texts. `reading` is shared by all of them and
// updated before each text, so CurrentReading tells how far the latest reading came. Failures go
// to console::FatalError rather than into a return value.
ReadingPlace reading;

// Replaces the whole struct, so no record or count of the previous file lingers in a message.
void StartReading(const std::string& file) {
  reading = ReadingPlace{.file = file};
}

void Reading(const char* what, int record) {
  reading.what = what;
  reading.record = record;
}

// Returns bytes.size() when nothing but blanks and NULs is left.
std::size_t SkipBlanksAndNuls(const std::string& bytes, std::size_t at) {
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\0')) ++at;
  return at;
}

// A descriptor holding `bytes`, so that the reader reads exactly the bytes
// the tool edits.
int DescriptorOf(const std::string& bytes) {
  int fd = memfd_create("quillory-topic", MFD_CLOEXEC);
  if (fd < 0) console::FatalError(console::kOutOfMemory);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so each round goes on from `done`.
    ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) console::FatalError(console::kOutOfMemory);
    done += static_cast<std::size_t>(wrote);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// The reader's file, closed however the reading ends.
struct ReaderFile {
  ReaderFile() : file(std::make_unique<topics::DataFile>()) {}
  ~ReaderFile() { topics::CloseDataFile(*file); }
  topics::DataFile& operator*() { return *file; }
  topics::DataFile* operator->() { return file.get(); }
  std::unique_ptr<topics::DataFile> file;
};

// Reads a topic from `fd` as the program does, handing each text to
// `take(card, definition, text)`, card from 0. Returns the count.
template <typename Take>
int ReadTopicTexts(int fd, const std::string& shownName, bool& utf8,
                   const Take& take) {
  StartReading(shownName);
  ReaderFile file;
  // From here `file` holds the descriptor and closes it, so callers must not.
  AttachDescriptor(*file, fd, utf8);
  int count = topics::ReadIntegerField(*file);
  reading.count = count;
  // A topic needs at least one card. ReadTopicList makes no such test, and a count of 0 there
  // gives an empty list.
  if (count < 1) console::FatalError(console::kSubscriptOutOfRange);
  for (int i = 1; i <= count; ++i) {
    Reading("the term", i);
    take(i - 1, false, topics::ReadTextField(*file));
    Reading("the definition", i);
    take(i - 1, true, topics::ReadTextField(*file));
  }
  return count;
}

// Each card adds one text to both vectors, so terms[i] and definitions[i] belong together.
TopicText ReadTopicFrom(int fd, const std::string& shownName) {
  TopicText topic;
  ReadTopicTexts(fd, shownName, topic.utf8,
                 [&](int, bool definition, std::string&& text) {
                   (definition ? topic.definitions : topic.terms)
                       .push_back(std::move(text));
                 });
  return topic;
}

}  // namespace

const ReadingPlace& CurrentReading() { return reading; }

std::string ReadingDescription(const ReadingPlace& place) {
  // Record 0 means that no numbered record had been reached, so there is no number to give.
  // Otherwise "the name", record 2, count 5 gives "the name of topic 2 (the count says 5)".
  if (place.record == 0) return place.what;
  std::string item = std::string(place.what) == "the name" ||
                             std::string(place.what) == "the file name"
                         ? "topic"
                         : "term";
  return std::string(place.what) + " of " + item + " " +
         std::to_string(place.record) + " (the count says " +
         std::to_string(place.count) + ")";
}

void AttachDescriptor(topics::DataFile& file, int fd, bool& utf8) {
  char start[3];
  // A file shorter than three bytes cannot hold the mark and counts as not UTF-8.
  utf8 = pread(fd, start, sizeof start, 0) == 3 &&
         std::string_view(start, 3) == kUtf8Mark;
  // pread does not move the offset, so it is set here in both cases: past the mark, or to the
  // start.
  lseek(fd, utf8 ? 3 : 0, SEEK_SET);
  file.fd = fd;
}

TopicText ReadTopicAtPath(const std::string& path,
                          const std::string& shownName) {
  // Set before opening, so that a failed open is already put down to this file.
  StartReading(shownName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) console::FatalError(topics::OpenErrorNumber(errno));
  return ReadTopicFrom(fd, shownName);
}

bool TopicReadsAs(
    const std::string& path, const std::string& shownName, bool utf8,
    std::size_t cards,
    const std::function<std::string_view(std::size_t card, bool definition)>&
        want) {
  StartReading(shownName);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) console::FatalError(topics::OpenErrorNumber(errno));
  bool same = true;
  bool fileUtf8 = false;
  int count =
      ReadTopicTexts(fd, shownName, fileUtf8,
                     [&](int card, bool definition, std::string&& text) {
                       auto i = static_cast<std::size_t>(card);
                       // `i < cards` keeps `want` from being asked for a card beyond the expected
                       // ones. After a mismatch the texts are no longer compared, but the file is
                       // still read to its last card.
                       same = same && i < cards && text == want(i, definition);
                     });
  // The count catches a file that is too short: 3 matching cards where 5 are wanted leave `same`
  // true.
  return same && fileUtf8 == utf8 && static_cast<std::size_t>(count) == cards;
}

TopicText ReadTopicBytes(const std::string& bytes,
                         const std::string& shownName) {
  StartReading(shownName);
  return ReadTopicFrom(DescriptorOf(bytes), shownName);
}

TopicText ReadTopicNamed(const std::string& name) {
  StartReading(name);
  topics::NameResolution found;
  int fd = topics::OpenDataFileByName(".\\" + name, found);
  if (fd < 0) console::FatalError(found.errorNumber);
  return ReadTopicFrom(fd, name);
}

TopicListText ReadTopicList(std::string bytes, const std::string& shownName) {
  StartReading(shownName);
  TopicListText list;
  // Stored first, so that the descriptor and all offsets below refer to the same bytes.
  list.bytes = std::move(bytes);
  ReaderFile file;
  AttachDescriptor(*file, DescriptorOf(list.bytes), list.utf8);
  list.countStart = SkipBlanksAndNuls(list.bytes, list.utf8 ? 3 : 0);
  // Stays at the count when the list has no records.
  list.lastFieldStart = list.countStart;
  list.count = topics::ReadIntegerField(*file);
  list.countBytes = file->collected;
  reading.count = list.count;
  for (int i = 1; i <= list.count; ++i) {
    ListRecord record;
    // BytesTaken gives the end of the previous field; skipping blanks from there finds where this
    // one begins.
    record.start = SkipBlanksAndNuls(list.bytes, BytesTaken(*file));
    Reading("the name", i);
    record.name = topics::ReadTextField(*file);
    list.lastFieldStart = SkipBlanksAndNuls(list.bytes, BytesTaken(*file));
    Reading("the file name", i);
    record.file = topics::ReadTextField(*file);
    list.records.push_back(std::move(record));
  }
  list.end = BytesTaken(*file);
  list.endMet = file->atEnd;
  return list;
}

// Counts from the start of the file, mark included. With 100 bytes handed over, 40 - 10 unread in
// the read-ahead and 20 - 5 in the other buffer, the reader has taken 100 - 30 - 15 = 55.
std::size_t BytesTaken(const topics::DataFile& file) {
  // What the system has handed over, less what the reader still holds.
  off_t handed = lseek(file.fd, 0, SEEK_CUR);
  return static_cast<std::size_t>(handed) -
         static_cast<std::size_t>(file.readAheadFilled -
                                  file.readAheadPosition) -
         static_cast<std::size_t>(file.filled - file.position);
}

}  // namespace topic_tool
