// The reader's scan in place against the rule it replaces: bytes taken one
// at a time from 512-byte blocks, on generated files. Every field, failure,
// offset and hint must come out the same.
#include "topics/field_scan.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "text/text_encoding.h"
#include "topics/data_file.h"
#include "topics/field_number.h"

namespace topics {
namespace {

// Two readers go through the same generated bytes in step and must agree after each read, up to
// the first error. In the model, CollectField drives everything: it takes bytes through Take,
// which refills the buffer from FillBlock, and gathers them in `collected`; TextOf or
// IntegerFieldValue then turns those bytes into a value. ReadBoth runs one file through both
// readers, and the last test checks FindFirstOf on its own against a standard search.
constexpr int kEnd = -1;
constexpr int kBlock = 512;

// The reader as it was, a byte at a time through a block buffer.
struct BlockReader {
  std::string_view bytes;
  int readError = 0;
  std::size_t taken = 0;
  // One byte longer than a block, so that a zero can follow a full one and stop strcspn in
  // CollectRun.
  unsigned char buffer[kBlock + 1] = {};
  int filled = 0;
  int position = 0;
  bool atEnd = false;
  // Cleared at the start of each field, whereas `atEnd` stays set for good.
  int failing = 0;
  std::string collected;
  text::TextEncoding encoding = text::TextEncoding::CodePage437;
  bool markLookedFor = false;
  std::int64_t blockStart = 0;
  std::int64_t fieldStart = 0;
  std::int64_t openQuote = -1;
  std::int64_t emptyAtLineEnd = -1;

  std::int64_t Offset() const { return blockStart + position; }

  void Fail(int error) {
    if (failing == 0) failing = error;
    // The rest of the block is dropped, yet Offset stays put because it counts from `position`.
    filled = position;
  }

  bool FillBlock() {
    if (!markLookedFor) {
      markLookedFor = true;
      if (bytes.starts_with(text::kUtf8ByteOrderMark)) {
        encoding = text::TextEncoding::Utf8;
        taken = text::kUtf8ByteOrderMark.size();
      }
    }
    std::size_t left = bytes.size() - taken;
    int size = static_cast<int>(std::min<std::size_t>(kBlock, left));
    // A read error shows only once the bytes are used up. It returns before `blockStart` moves, so
    // a file of the byte order mark alone fails at offset 0 but ends normally at offset 3.
    if (size == 0 && readError != 0) {
      Fail(readError);
      return false;
    }
    blockStart = static_cast<std::int64_t>(taken);
    std::memcpy(buffer, bytes.data() + taken, size);
    taken += size;
    buffer[size] = 0;
    filled = size;
    position = 0;
    return size > 0;
  }

  int Take() {
    for (;;) {
      if (atEnd || failing != 0) return kEnd;
      if (position == filled && !FillBlock()) {
        if (failing == 0) atEnd = true;
        return kEnd;
      }
      int byte = buffer[position];
      // The end mark is not stepped over, so Offset stays on it.
      if (byte == 0x1A) {
        atEnd = true;
        return kEnd;
      }
      ++position;
      // Zero bytes are dropped here, which is why CollectRun may stop at one without treating it
      // as an end.
      if (byte != 0) return byte;
    }
  }

  // Valid only right after Take has returned a byte: that byte is then just before `position`,
  // even when Take had to refill the block.
  void PutBack() { --position; }

  void Collect(int byte) {
    if (collected.size() >= kMaxFieldBytes) {
      return Fail(console::kIllegalFunctionCall);
    }
    collected.push_back(static_cast<char>(byte));
  }

  bool CollectRun(const char* stops) {
    const char* block = reinterpret_cast<const char*>(buffer);
    int start = position;
    int end = start + static_cast<int>(std::strcspn(block + start, stops));
    if (end == start) return false;
    // A run is taken whole or not at all: with 32700 bytes collected, a run of 100 fails and adds
    // none of the 66 that would fit. Runs end with the block, so the offset of the failure depends
    // on where blocks begin.
    if (collected.size() + (end - start) > kMaxFieldBytes) {
      Fail(console::kIllegalFunctionCall);
      return false;
    }
    collected.append(block + start, end - start);
    position = end;
    return true;
  }

  void FinishLineEnd() {
    int next = Take();
    // At the end nothing was taken, so there is nothing to put back.
    if (next != kEnd && next != '\n') PutBack();
  }

  void SkipSeparator() {
    int byte = Take();
    while (byte == ' ') byte = Take();
    if (byte == kEnd || byte == ',') return;
    if (byte == '\r') return FinishLineEnd();
    // The byte belongs to the next field: after the quoted field in `"a" b`, the next read starts
    // at b.
    PutBack();
  }

  void CollectQuoted() {
    // The opening quote is kept and the closing one is not, so TextOf can tell a quoted field; it
    // also counts toward the limit.
    Collect('"');
    for (;;) {
      CollectRun("\"\x1a");
      int byte = Take();
      if (byte == '"') return;
      if (byte == kEnd) {
        if (failing == 0) openQuote = fieldStart;
        return;
      }
      Collect(byte);
    }
  }

  // `byte` is the field's first byte, already taken. True means an integer ended at a blank and
  // its separator may still follow; false means the separator is consumed, or the input ended or
  // failed.
  bool CollectUnquoted(bool integer, int byte) {
    const char* stops = integer ? ",\r\n \x1a" : ",\r\n\x1a";
    bool afterLf = false;
    for (;;) {
      if (byte == kEnd || byte == ',') return false;
      if (byte == ' ' && integer) return true;
      // A CR straight after an LF does not end the field. The text field a LF CR b CR LF gives
      // "ab"; read as an integer field it keeps the LF between them.
      if (byte == '\r' && !afterLf) {
        FinishLineEnd();
        return false;
      }
      if (byte == '\r') {
        afterLf = false;
      } else {
        afterLf = byte == '\n';
        if (byte != '\n' || integer) Collect(byte);
      }
      if (CollectRun(stops)) afterLf = false;
      byte = Take();
    }
  }

  // The error of the read, 0 when it succeeds.
  int CollectField(bool integer) {
    failing = 0;
    collected.clear();
    int byte = Take();
    while (byte == ' ') byte = Take();
    // Tested before the end, since Take returns kEnd for a failure too.
    if (failing != 0) return failing;
    if (byte == kEnd) {
      fieldStart = Offset();
      return console::kInputPastEndOfFile;
    }
    fieldStart = Offset() - 1;
    if (byte == '\r' && emptyAtLineEnd < 0) emptyAtLineEnd = fieldStart;
    if (!integer && byte == '"') {
      CollectQuoted();
      if (failing == 0) SkipSeparator();
    } else if (CollectUnquoted(integer, byte) && failing == 0) {
      SkipSeparator();
    }
    return failing;
  }
};

// A quote found after leading TABs or LFs still opens a quoted text, though CollectField took the
// field as unquoted: TAB "a,b" is split at the comma and its first part gives a.
std::string_view TextOf(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  bytes.remove_prefix(start);
  if (bytes.front() == '"') {
    bytes.remove_prefix(1);
    return bytes.substr(0, bytes.find('"'));
  }
  return bytes.substr(0, bytes.find_last_not_of(' ') + 1);
}

// A file of mostly plain fields with every byte that has a role sprinkled
// in, and now and then a run long enough to meet the limit.
std::string MakeFile(std::mt19937& random) {
  static constexpr std::string_view kBytes =
      "abcdefgh  \t\r\n\r\n,,,\"\"\0\x1a"
      "0123456789&Hh.E%-+";
  std::string bytes;
  if (random() % 4 == 0) bytes = text::kUtf8ByteOrderMark;
  int pieces = static_cast<int>(random() % 60);
  for (int i = 0; i < pieces; ++i) {
    switch (random() % 12) {
      case 0:
        // Lengths run from 32166 to 33365, on both sides of the 32766 limit.
        bytes.append(kMaxFieldBytes - 600 + random() % 1200,
                     "x\n\0"[random() % 100 == 0 ? 1 + random() % 2 : 0]);
        break;
      case 1:
        bytes.append(random() % 700, 'y');
        break;
      default:
        for (int n = static_cast<int>(random() % 12); n > 0; --n) {
          char byte = kBytes[random() % kBytes.size()];
          // The end mark ends everything: seldom, so that most files go on.
          if (byte == '\x1a' && random() % 8 != 0) byte = 'z';
          bytes += byte;
        }
        bytes += "\r\n";
    }
  }
  return bytes;
}

void ReadBoth(const std::string& bytes, unsigned pattern, int readError,
              const std::string& name) {
  BlockReader old;
  old.bytes = bytes;
  old.readError = readError;
  DataFile file;
  ReadFromBytes(file, bytes, "generated");
  file.source.readError = readError;
  for (int read = 0;; ++read) {
    bool integer = (pattern >> (read % 16)) & 1;
    int oldError = old.CollectField(integer);
    FileFailure failure;
    std::string_view text;
    std::int16_t value = 0;
    if (integer) {
      failure = ReadInteger(file, {}, value);
    } else {
      failure = ReadTextView(file, {}, text);
    }
    std::string where = name + ", read " + std::to_string(read);
    ASSERT_EQ(file.collected, old.collected) << where;
    if (oldError == 0 && integer) {
      // CollectField reports only errors in collecting, so the conversion's own error is added
      // before the comparison.
      oldError = IntegerFieldValue(old.collected).errorNumber;
      if (oldError == 0) {
        EXPECT_EQ(value, IntegerFieldValue(old.collected).value) << where;
      }
    }
    ASSERT_EQ(failure.errorNumber, oldError) << where;
    ASSERT_EQ(FieldStart(file), old.fieldStart) << where;
    ASSERT_EQ(ReaderOffset(file), old.Offset()) << where;
    ASSERT_EQ(file.atEnd, old.atEnd) << where;
    ASSERT_EQ(file.encoding, old.encoding) << where;
    ASSERT_EQ(file.trail.openQuote, old.openQuote) << where;
    ASSERT_EQ(file.trail.emptyAtLineEnd, old.emptyAtLineEnd) << where;
    if (oldError != 0) break;
    if (!integer) {
      ASSERT_EQ(text, TextOf(old.collected)) << where;
    }
    // Guards against a reader that stops advancing and would never reach the end.
    ASSERT_LT(read, static_cast<int>(bytes.size()) + 1) << where;
  }
  CloseDataFile(file);
}

TEST(FieldScan, AgreesWithTheBlockReader) {
  std::mt19937 random(28);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = MakeFile(random);
    // The mask leaves bits 0, 4, 8 and 12, so at most every fourth read is an integer; 0x0011
    // makes reads 0, 4, 16 and 20 integers.
    unsigned pattern =
        random() % 16 == 0 ? 0 : static_cast<unsigned>(random()) & 0x1111;
    int readError = random() % 10 == 0 ? console::kDeviceIoError : 0;
    ReadBoth(bytes, pattern, readError, "file " + std::to_string(round));
    // A failed ASSERT leaves only ReadBoth, so the rounds must be stopped here.
    if (HasFailure()) return;
  }
}

// The mark alone, and files the first read of which meets the end.
TEST(FieldScan, AgreesAtTheEdges) {
  const std::string kFiles[] = {
      "",
      " ",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF ",
      "\xEF\xBB\xBF\x1a",
      "\x1a",
      "\0\0",
      "\"",
      "\r",
      "\n",
      ",",
  };
  for (const std::string& bytes : kFiles) {
    for (int readError : {0, console::kDeviceIoError}) {
      // The first read is a text field with 0 and an integer field with 1.
      for (unsigned pattern : {0u, 1u})
        ReadBoth(bytes, pattern, readError, "edge");
    }
  }
}

TEST(FieldScan, FindsTheFirstStop) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Up to 79 bytes from a random start, so both the sixteen-byte steps and the tail of fewer
    // bytes are met.
    std::string bytes(random() % 80, 'a');
    for (char& c : bytes) {
      if (random() % 40 == 0) c = ",\r\n\0"[random() % 4];
    }
    std::size_t from = bytes.empty() ? 0 : random() % bytes.size();
    const char* found = FindFirstOf<',', '\r', '\n', '\0'>(
        bytes.data() + from, bytes.data() + bytes.size());
    std::size_t want =
        bytes.find_first_of(std::string_view(",\r\n\0", 4), from);
    // FindFirstOf returns `end` when there is no stop, which is the size here.
    if (want == std::string::npos) want = bytes.size();
    ASSERT_EQ(static_cast<std::size_t>(found - bytes.data()), want) << round;
  }
}

}  // namespace
}  // namespace topics
