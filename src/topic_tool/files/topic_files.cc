// Data files through the program's field reader.
#include "topic_tool/files/topic_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/program_end.h"
#include "text/byte_scan.h"
#include "text/code_page_text.h"
#include "text/text_encoding.h"
#include "text/text_position.h"
#include "topic_tool/files/mapped_file.h"
#include "topic_tool/files/together.h"
#include "topics/file_access.h"
#include "topics/read_failure.h"
#include "topics/topic_list.h"

namespace topic_tool {
namespace {

// Reads the next field into `text`, placed at `base` on from the reader's
// offsets. With `views`, the text is read into `scratch`, and where the
// bytes of `bytes` from its first one on are the same, it is a view of them.
topics::FileFailure TakePlaced(topics::DataFile& file, topics::Field field,
                               std::string_view bytes, std::size_t base,
                               bool views, std::string& scratch,
                               PlacedText& text) {
  std::string& into = views ? scratch : text.text;
  topics::FileFailure failure = topics::ReadText(file, field, into);
  if (failure) return failure;
  text.start = base + static_cast<std::size_t>(topics::FieldStart(file));
  text.end = base + static_cast<std::size_t>(topics::ReaderOffset(file));
  if (!views) return failure;
  // The text begins after the quotation mark of a quoted field, and after
  // the TABs and LFs that the reader leaves out at the start of another.
  std::size_t first = text.start < bytes.size() && bytes[text.start] == '"'
                          ? text.start + 1
                          : bytes.find_first_not_of(" \t\n", text.start);
  if (first <= bytes.size() && bytes.size() - first >= into.size() &&
      bytes.compare(first, into.size(), into) == 0) {
    text.view = bytes.substr(first, into.size());
  } else {
    text.text = into;
  }
  return failure;
}

// Reads a field into `texts`, placed; false when it failed.
bool ReadPlaced(topics::DataFile& file, topics::Field field, bool views,
                std::string& scratch, std::vector<PlacedText>& texts,
                DataFileText& read) {
  PlacedText& text = texts.emplace_back();
  read.failure = TakePlaced(file, field, read.bytes, 0, views, scratch, text);
  if (read.failure) {
    texts.pop_back();
    return false;
  }
  read.lastFieldStart = text.start;
  return true;
}

// A text of a stretch, placed, in half the room of a PlacedText: a large
// file has tens of thousands, and new memory costs more than reading them.
struct StretchText {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t at = 0;  // where its view begins, or its place in `owned`
  std::uint32_t size = 0;
  bool owned = false;
  bool endMetAfter = false;
};

// One stretch of the fields, read by a reader of its own from `from` on
// while it stands before `until`.
struct Stretch {
  std::size_t from = 0;
  std::size_t until = 0;
  std::vector<StretchText> texts{};
  std::vector<std::string> owned{};  // the texts that are not views
  // Its reader stopped at `until` with the end of the data not met.
  bool joins = false;
};

void ReadStretch(std::string_view bytes, bool views, Stretch& stretch) {
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, bytes.substr(stretch.from));
  // Bytes at a stretch's start that look like the byte-order mark are text.
  file->markLookedFor = true;
  std::size_t at = stretch.from;
  std::string scratch;
  // Room for more texts than a stretch is likely to hold, made at once:
  // what is never used is never given memory by the system.
  stretch.texts.reserve((stretch.until - stretch.from) / 16 + 16);
  while (at < stretch.until) {
    PlacedText text;
    if (TakePlaced(*file, {}, bytes, stretch.from, views, scratch, text)) break;
    at = text.end;
    StretchText& made = stretch.texts.emplace_back(StretchText{
        .start = text.start, .end = text.end, .endMetAfter = file->atEnd});
    if (text.view.data() != nullptr) {
      made.at = static_cast<std::size_t>(text.view.data() - bytes.data());
      made.size = static_cast<std::uint32_t>(text.view.size());
    } else {
      made.owned = true;
      made.at = stretch.owned.size();
      stretch.owned.push_back(std::move(text.text));
    }
  }
  stretch.joins = at == stretch.until && !file->atEnd;
  topics::CloseDataFile(*file);
}

// The texts of `stretch` from its `first` on, placed in `read` from field
// `index` on, up to `fields`; then its room is given back, here rather
// than in one thread for every stretch.
void PlaceStretch(std::string_view bytes, Stretch& stretch, std::size_t index,
                  std::size_t fields, DataFileText& read) {
  for (std::size_t i = 0; i < stretch.texts.size() && index < fields;
       ++i, ++index) {
    const StretchText& made = stretch.texts[i];
    PlacedText& text = (index % 2 == 0 ? read.firsts : read.seconds)[index / 2];
    text.start = made.start;
    text.end = made.end;
    if (made.owned) {
      text.text = std::move(stretch.owned[made.at]);
    } else {
      text.view = bytes.substr(made.at, made.size);
    }
    if (index + 1 == fields) {
      read.end = made.end;
      read.endMet = made.endMetAfter;
      read.lastFieldStart = made.start;
    }
  }
  std::vector<StretchText>().swap(stretch.texts);
  std::vector<std::string>().swap(stretch.owned);
}

// The `fields` texts that follow the count, which ends at `from`, read in
// stretches; false, with `read` as it was, where they cannot all be joined.
bool ReadStretched(std::size_t from, std::size_t fields, ReadRules rules,
                   DataFileText& read) {
  std::string_view bytes = read.bytes;
  unsigned jobs = JobsFor(bytes.size() - from, rules.stretchBytes);
  if (jobs < 2 || fields == 0) return false;
  std::vector<Stretch> stretches(1);
  stretches[0].from = from;
  for (unsigned k = 1; k < jobs; ++k) {
    std::size_t near = from + (bytes.size() - from) / jobs * k;
    std::size_t lf = bytes.find('\n', std::max(near, stretches.back().from));
    if (lf == std::string_view::npos || lf + 1 >= bytes.size()) break;
    stretches.push_back({.from = lf + 1});
  }
  if (stretches.size() < 2) return false;
  for (std::size_t k = 0; k + 1 < stretches.size(); ++k)
    stretches[k].until = stretches[k + 1].from;
  stretches.back().until = bytes.size();
  // The texts' room is made while the stretches are read (new memory costs
  // more than the reading); the texts are then placed in it at once.
  std::size_t records = fields / 2;
  std::vector<std::function<void()>> reads;
  reads.emplace_back([&] {
    read.firsts.resize(records);
    read.seconds.resize(records);
  });
  for (Stretch& stretch : stretches)
    reads.emplace_back([bytes, &rules, &stretch] {
      ReadStretch(bytes, rules.views, stretch);
    });
  RunTogether(reads);

  std::size_t taken = 0;
  std::vector<std::size_t> firstIndex;
  for (const Stretch& stretch : stretches) {
    firstIndex.push_back(taken);
    taken += stretch.texts.size();
    if (taken >= fields || !stretch.joins) break;
  }
  if (taken < fields) {
    read.firsts.clear();
    read.seconds.clear();
    return false;
  }
  std::vector<std::function<void()>> places;
  for (std::size_t k = 0; k < firstIndex.size(); ++k) {
    places.emplace_back([&, k] {
      PlaceStretch(bytes, stretches[k], firstIndex[k], fields, read);
    });
  }
  RunTogether(places);
  return true;
}

void ReadFields(topics::DataFile& file, ReadRules rules, DataFileText& read) {
  bool list = rules.kind == DataKind::List;
  read.failure = topics::ReadInteger(
      file, list ? topics::kCountOfTopics : topics::kCountOfTerms, read.count);
  read.utf8 = file.encoding == text::TextEncoding::Utf8;
  if (read.failure) return;
  read.countStart = static_cast<std::size_t>(topics::FieldStart(file));
  read.lastFieldStart = read.countStart;
  read.countBytes = file.collected;
  if (rules.countMakesTable) {
    int tables = list ? std::min(read.count, topics::kMaxTopics) : read.count;
    read.failure = topics::CountFailure(file, tables);
    if (read.failure) return;
  }
  using topics::FieldRole;
  int count = std::max<int>(read.count, 0);
  read.firsts.reserve(static_cast<std::size_t>(count));
  read.seconds.reserve(static_cast<std::size_t>(count));
  if (file.source.readError == 0 && !file.atEnd &&
      ReadStretched(static_cast<std::size_t>(topics::ReaderOffset(file)),
                    2 * static_cast<std::size_t>(count), rules, read))
    return;
  std::string scratch;
  for (int i = 1; i <= count; ++i) {
    if (!ReadPlaced(file, {list ? FieldRole::TopicName : FieldRole::Term, i},
                    rules.views, scratch, read.firsts, read) ||
        !ReadPlaced(file,
                    {list ? FieldRole::TopicFile : FieldRole::Definition, i},
                    rules.views, scratch, read.seconds, read))
      return;
  }
  read.end = static_cast<std::size_t>(topics::ReaderOffset(file));
  read.endMet = file.atEnd;
}

// Takes the bytes of the file open on `fd`, which it closes.
std::string TakeBytes(int fd, int& readError) {
  std::string bytes;
  // Read straight into room for the whole file, so that no byte is copied.
  struct stat info;
  std::size_t room = 65536;
  if (fstat(fd, &info) == 0 && info.st_size > 0)
    room = static_cast<std::size_t>(info.st_size) + 1;
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(std::max(room, 2 * bytes.size()));
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = topics::ReadErrorNumber(errno);
    break;
  }
  bytes.resize(got);
  close(fd);
  return bytes;
}

}  // namespace

namespace {

// The bytes of the file open on `fd`, which it closes.
std::shared_ptr<HeldBytes> HoldFile(int fd, int& readError) {
  auto held = std::make_shared<HeldBytes>();
  if ((held->mapping = MapWholeFile(fd, held->mappedSize)) != nullptr) {
    close(fd);
  } else {
    held->held = TakeBytes(fd, readError);
  }
  return held;
}

DataFileText ReadHeld(std::shared_ptr<const HeldBytes> held,
                      std::string shownName, ReadRules rules, int readError) {
  DataFileText read{.shownName = std::move(shownName)};
  read.bytes = held->mapping != nullptr
                   ? std::string_view(held->mapping, held->mappedSize)
                   : std::string_view(held->held);
  read.keep = std::move(held);
  auto file = std::make_unique<topics::DataFile>();
  topics::ReadFromBytes(*file, read.bytes, read.shownName);
  file->source.readError = readError;
  ReadFields(*file, rules, read);
  if (read.failure) {
    read.failedField = file->trail.field;
    read.failedFieldStart = static_cast<std::size_t>(topics::FieldStart(*file));
  }
  read.utf8 = read.bytes.starts_with(text::kUtf8ByteOrderMark);
  topics::CloseDataFile(*file);
  return read;
}

}  // namespace

HeldBytes::~HeldBytes() { UnmapWholeFile(mapping, mappedSize); }

DataFileText ReadDataFile(std::string bytes, std::string shownName,
                          ReadRules rules, int readError) {
  auto held = std::make_shared<HeldBytes>();
  held->held = std::move(bytes);
  return ReadHeld(std::move(held), std::move(shownName), rules, readError);
}

DataFileText ReadNamedDataFile(std::string_view name,
                               const topics::NameSource& namedBy,
                               ReadRules rules) {
  topics::NameResolution found;
  int fd = topics::OpenDataFileByName(name, found, namedBy.encoding);
  if (fd < 0) {
    return {
        .failure = {.errorNumber = found.errorNumber,
                    .detail = topics::OpenFailureWords(name, namedBy, found)}};
  }
  int readError = 0;
  std::shared_ptr<HeldBytes> held = HoldFile(fd, readError);
  return ReadHeld(std::move(held), topics::PathFromHere(found.path), rules,
                  readError);
}

DataFileText ReadDataFileAt(const std::string& path,
                            const std::string& shownName, ReadRules rules) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int systemError = errno;
    return {.shownName = shownName,
            .failure = {.errorNumber = topics::OpenErrorNumber(systemError),
                        .detail = {.place = shownName,
                                   .what = std::strerror(systemError)}}};
  }
  int readError = 0;
  std::shared_ptr<HeldBytes> held = HoldFile(fd, readError);
  return ReadHeld(std::move(held), shownName, rules, readError);
}

bool ReadBytesAt(const std::string& path, std::string& bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int readError = 0;
  bytes = TakeBytes(fd, readError);
  return readError == 0;
}

std::optional<topics::TextPosition> PositionIn(DataFileText& file,
                                               std::size_t offset) {
  if (file.lineStarts.empty()) file.lineStarts = text::LineStarts(file.bytes);
  return PositionFrom(file, offset, file.lastLine);
}

std::optional<topics::TextPosition> PositionFrom(const DataFileText& file,
                                                 std::size_t offset,
                                                 std::size_t& line) {
  std::string_view bytes = file.bytes;
  if (offset > bytes.size()) return std::nullopt;
  const std::vector<std::size_t>& starts = file.lineStarts;
  // A place at or after the last one is looked for from there, first a
  // few lines on, since the next place is mostly near.
  if (line >= starts.size() || starts[line] > offset) line = 0;
  for (int step = 0;
       step < 4 && line + 1 < starts.size() && starts[line + 1] <= offset;
       ++step)
    ++line;
  if (line + 1 < starts.size() && starts[line + 1] <= offset) {
    line = static_cast<std::size_t>(
        std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(line),
                         starts.end(), offset) -
        starts.begin() - 1);
  }
  auto lineStart = static_cast<std::int64_t>(starts[line]);
  text::TextEncoding encoding =
      file.utf8 ? text::TextEncoding::Utf8 : text::TextEncoding::CodePage437;
  std::int64_t from = text::FirstColumnByte(
      lineStart, static_cast<std::int64_t>(offset), encoding);
  std::size_t characters = text::CharacterCount(
      bytes.substr(static_cast<std::size_t>(from),
                   offset - static_cast<std::size_t>(from)),
      encoding);
  return topics::TextPosition{.line = static_cast<int>(line + 1),
                              .column = 1 + static_cast<int>(characters)};
}

std::vector<std::size_t> LineCuts(std::string_view bytes, unsigned parts) {
  std::vector<std::size_t> cuts{0};
  for (unsigned k = 1; k < parts; ++k) {
    std::size_t cut = std::max(cuts.back(), bytes.size() / parts * k);
    while (cut > 0 && cut < bytes.size() && bytes[cut - 1] == '\r') ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(bytes.size());
  return cuts;
}

std::vector<std::size_t> LineStartsBetween(std::string_view bytes,
                                           std::size_t from, std::size_t to) {
  std::vector<std::size_t> starts;
  text::LineScan scan{.offset = static_cast<std::int64_t>(from),
                      .lineStart = static_cast<std::int64_t>(from),
                      .lineStarts = &starts};
  text::ScanLines(scan, bytes.substr(from, to - from));
  return starts;
}

std::string FailureLine(const topics::FileFailure& failure, Level level) {
  std::string message = console::ErrorMessage(failure.errorNumber);
  const console::Diagnostic& detail = failure.detail;
  if (!detail.what.empty()) message += ": " + detail.what;
  return MessageLine(
      {.file = detail.place.empty() ? "quillory-topic" : detail.place,
       .level = level,
       .text = message});
}

int ReportFailure(const topics::FileFailure& failure, std::FILE* err) {
  std::fprintf(err, "%s\n", FailureLine(failure, Level::Error).c_str());
  return 1;
}

std::string FewChoicesText(int count, const char* singular,
                           const char* plural) {
  return "only " + CountText(count, singular, plural) +
         ": each question shows four choices, so some stay empty";
}

std::string HiddenTopicsText(const DataFileText& list) {
  std::size_t shown = static_cast<std::size_t>(topics::kMaxTopics);
  if (list.firsts.size() <= shown) return {};
  std::string hidden;
  for (std::size_t i = shown; i < list.firsts.size(); ++i) {
    const std::string& name = list.firsts[i].text;
    if (!hidden.empty()) hidden += ", ";
    hidden += std::to_string(i + 1) + " \"" +
              (list.utf8 ? name : text::Utf8OfCodePage(name)) + "\"";
  }
  return "the menu shows the first 18 topics; it will not show topic " + hidden;
}

}  // namespace topic_tool
