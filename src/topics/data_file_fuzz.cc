// A libFuzzer target for the field reader and the file name checks. Input:
// one byte whose bits pick integer (1) or text (0) reads in turn, a name up
// to the first LF, then the bytes of a data file. Any broken rule aborts;
// among them, the lines and columns of a failure against a plain count.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

#include "console/code_page.h"
#include "console/program_end.h"
#include "topics/data_file.h"
#include "topics/file_names.h"

namespace {

void Require(bool rule) {
  if (!rule) std::abort();
}

void CheckName(std::string_view name) {
  int error = topics::CheckFileName(name);
  Require(error == 0 || error == console::kBadFileName ||
          error == console::kBadFileNameOrNumber);
  Require((error == console::kBadFileNameOrNumber) == name.empty());
  if (error != 0) return;
  std::string upper = console::UpperCased(name);
  Require(upper.size() == name.size());
  for (const std::string& part : topics::NameParts(upper)) {
    Require(!part.empty());
    if (part == "." || part == "..") continue;
    std::string shortName = topics::ShortName(part);
    Require(shortName.size() <= part.size() && shortName.size() <= 12);
    Require(topics::ShortName(shortName) == shortName);
  }
}

// Where `offset` stands, counted byte by byte: an LF ends a line, and so
// does a CR that no LF follows.
topics::TextPosition CountedPosition(std::string_view bytes,
                                     std::size_t offset) {
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    bool crAlone =
        bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n');
    if (bytes[i] == '\n' || crAlone) {
      ++line;
      lineStart = i + 1;
    }
  }
  return {.line = line, .column = static_cast<int>(offset - lineStart) + 1};
}

// The failure's offsets lie in the file, and the cursor's lines agree with
// a plain count (the second look-up goes on from the first).
void CheckPositions(topics::DataFile& file, std::string_view bytes) {
  for (std::int64_t offset :
       {topics::FieldStart(file), topics::ReaderOffset(file)}) {
    Require(offset >= 0 && static_cast<std::size_t>(offset) <= bytes.size());
    std::optional<topics::TextPosition> at = topics::PositionAt(file, offset);
    topics::TextPosition want =
        CountedPosition(bytes, static_cast<std::size_t>(offset));
    Require(at && at->line == want.line && at->column == want.column);
  }
}

// Reads until a read fails, as every file must end that way.
void ReadFields(std::string_view bytes, unsigned pattern) {
  int fd = memfd_create("fuzz", MFD_CLOEXEC);
  Require(fd >= 0);
  Require(write(fd, bytes.data(), bytes.size()) ==
          static_cast<ssize_t>(bytes.size()));
  Require(lseek(fd, 0, SEEK_SET) == 0);
  topics::DataFile file;
  file.fd = fd;
  std::size_t reads = 0;
  try {
    for (;; ++reads) {
      // Every read that does not fail takes at least one byte.
      Require(reads <= bytes.size());
      if ((pattern >> (reads % 8)) & 1) {
        topics::ReadIntegerField(file);
      } else {
        Require(topics::ReadTextField(file).size() <= topics::kMaxFieldBytes);
      }
    }
  } catch (const console::ProgramEnd& end) {
    int e = end.errorNumber;
    Require(e == console::kInputPastEndOfFile || e == console::kOverflow ||
            e == console::kTypeMismatch || e == console::kIllegalFunctionCall);
    Require(!end.detail.place.empty() && !end.detail.what.empty());
    CheckPositions(file, bytes);
  }
  topics::CloseDataFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t lf = rest.find('\n');
  CheckName(rest.substr(0, lf));
  ReadFields(lf == std::string_view::npos ? "" : rest.substr(lf + 1), data[0]);
  return 0;
}
