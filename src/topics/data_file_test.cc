// The field reader on files given byte by byte.
#include "topics/data_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "testing/fake_console.h"
#include "testing/temp_files.h"

namespace topics {
namespace {

struct Mark {
  std::string_view name;
  char byte;
};

constexpr Mark kMarks[] = {
    {"[SP]", ' '}, {"[TAB]", '\t'},   {"[CR]", '\r'},  {"[LF]", '\n'},
    {"[QT]", '"'}, {"[SUB]", '\x1a'}, {"[NUL]", '\0'},
};

// File bytes written with the marks above for single bytes.
std::string Decode(std::string_view marked) {
  std::string bytes;
  while (!marked.empty()) {
    bool found = false;
    for (const Mark& m : kMarks) {
      if (marked.starts_with(m.name)) {
        bytes += m.byte;
        marked.remove_prefix(m.name.size());
        found = true;
        break;
      }
    }
    if (!found) {
      bytes += marked.front();
      marked.remove_prefix(1);
    }
  }
  return bytes;
}

// A text as the table writes it: quoted, with marks for the control bytes.
std::string Shown(std::string_view text) {
  std::string shown = "'";
  for (char c : text) {
    bool marked = false;
    for (const Mark& m : kMarks) {
      if (c == m.byte && c != ' ') {
        shown += m.name;
        marked = true;
      }
    }
    if (!marked) shown += c;
  }
  return shown + "'";
}

// Opens a file holding `bytes` and reads fields in the order of `reads`
// (I integer, T text) until they are done or one fails; sets `encoding`, if
// given, to the file's encoding then.
std::string ReadFields(const std::string& bytes, std::string_view reads,
                       text::TextEncoding* encoding = nullptr) {
  DataFile file;
  ReadFromBytes(file, bytes);
  std::string results;
  auto add = [&](const std::string& result) {
    results += results.empty() ? result : ", " + result;
  };
  try {
    for (char read : reads) {
      if (read == 'I') add(std::to_string(ReadIntegerField(file)));
      if (read == 'T') add(Shown(ReadTextField(file)));
    }
  } catch (const console::ProgramEnd& end) {
    add("\"" + console::ErrorMessage(end.errorNumber) + "\"");
  }
  if (encoding != nullptr) *encoding = file.encoding;
  CloseDataFile(file);
  EXPECT_EQ(file.encoding, text::TextEncoding::CodePage437) << "closed";
  return results;
}

struct FieldCase {
  std::string_view bytes;
  std::string_view reads;
  std::string_view want;
};

TEST(DataFile, WorkedExamples) {
  const FieldCase kCases[] = {
      {"2[CR][LF]Animals[CR][LF]ANIMALS.DAT[CR][LF]Plants[CR][LF]PLANTS.DAT[CR]"
       "[LF]",
       "ITTTTT",
       "2, 'Animals', 'ANIMALS.DAT', 'Plants', 'PLANTS.DAT', \"Input past end "
       "of file\""},
      {"2,Animals,ANIMALS.DAT,Plants,PLANTS.DAT[CR][LF]", "ITTTT",
       "2, 'Animals', 'ANIMALS.DAT', 'Plants', 'PLANTS.DAT'"},
      {"[SP][SP]2[SP][CR][LF][SP][SP][QT]Cat, domestic[QT][SP][SP],[SP][SP]A "
       "small[SP][SP][SP][CR][LF]",
       "ITT", "2, 'Cat, domestic', 'A small'"},
      {"3[CR][LF][CR][LF]mouse[CR][LF]", "ITT", "3, '', 'mouse'"},
      {"a[CR]b[CR][CR][LF]c", "TTTT", "'a', 'b', '', 'c'"},
      {"2[LF]Animals[LF]ANIMALS.DAT[LF]", "IT",
       "2, \"Input past end of file\""},
      {"7[CR][LF]ab[LF]cd[LF][CR]x,[QT]q[CR][LF]r[QT]tail,[SUB]ZZZ", "ITTTT",
       "7, 'abcdx', 'q[CR][LF]r', 'tail', \"Input past end of file\""},
      {"[QT]abc[QT]def,ghi", "TTT", "'abc', 'def', 'ghi'"},
      {"[TAB][QT]ab[QT]cd,next", "TT", "'ab', 'next'"},
      {"word[TAB][SP][SP][CR][LF]", "T", "'word[TAB]'"},
      {"x[NUL]y,", "T", "'xy'"},
      {"[QT]unterminated, text[CR][LF]more", "TT",
       "'unterminated, text[CR][LF]more', \"Input past end of file\""},
      {"1[SP]2[SP],[SP]3", "III", "1, 2, 3"},
      {"1[SP]2", "T", "'1 2'"},
      {"1[TAB]2[LF]3,", "I", "123"},
      {"3.5,2.5,-0.5,1E2,&HFFFF,40000", "IIIIII",
       "4, 2, 0, 100, -1, \"Overflow\""},
      {"abc,12xyz,,[QT]5[QT]", "IIII", "0, 12, 0, 0"},
      {"-32768,32767,32767.5", "III", "-32768, 32767, \"Overflow\""},
  };
  for (const FieldCase& c : kCases) {
    EXPECT_EQ(ReadFields(Decode(c.bytes), c.reads), c.want) << c.bytes;
  }
}

TEST(DataFile, SeparatorsAndEnds) {
  const FieldCase kCases[] = {
      // Nothing to read: no bytes, blanks only, and NULs that vanish as taken.
      {"", "T", "\"Input past end of file\""},
      {"[SP][SP][SP]", "I", "\"Input past end of file\""},
      {"[NUL][SP][NUL][NUL]", "T", "\"Input past end of file\""},
      // Every line end is a field; blank lines are not skipped.
      {"[CR][LF][CR][LF]", "TTT", "'', '', \"Input past end of file\""},
      {"a,[CR][LF]b", "TTT", "'a', '', 'b'"},
      {"a[CR][LF][CR][LF]b", "TT", "'a', ''"},
      {"[SP][SP][SP][CR][LF]x", "TT", "'', 'x'"},
      {"[SP][SP][SP][CR][LF]x", "IT", "0, 'x'"},
      // Blanks: kept inside quotes, trimmed outside; trailing TABs stay.
      {"[QT][SP]a, b[SP][QT]", "T", "' a, b '"},
      {"[SP][TAB]a[SP]b[TAB][SP]", "T", "'a b[TAB]'"},
      {"ab[QT]cd,", "T", "'ab[QT]cd'"},
      {"[QT]a[QT][SP][SP][CR][LF]b", "TT", "'a', 'b'"},
      // An integer ended by a blank leaves the rest of the line.
      {"12[SP]apples[CR][LF]", "IT", "12, 'apples'"},
      {"5[SP][SP],[SP]x", "IT", "5, 'x'"},
      {"[QT]5[QT],7", "II", "0, 7"},
      // The last field needs no line end; an end mark ends the file mid-line.
      {"last", "TT", "'last', \"Input past end of file\""},
      {"x[CR]", "TT", "'x', \"Input past end of file\""},
      {"ab[SUB]cd,ef", "TT", "'ab', \"Input past end of file\""},
      {"[QT]ab[SUB]cd[QT]", "TT", "'ab', \"Input past end of file\""},
      // LF alone and LF CR run fields together; a NUL between them is gone.
      {"a[LF]b[CR][LF]", "T", "'ab'"},
      {"a[LF]b[LF]c", "TT", "'abc', \"Input past end of file\""},
      {"a[LF][NUL][CR]b,c", "TT", "'ab', 'c'"},
      {"a[LF][CR][CR]b", "TT", "'a', 'b'"},
      {"4[LF][CR]2,", "I", "42"},
  };
  for (const FieldCase& c : kCases) {
    EXPECT_EQ(ReadFields(Decode(c.bytes), c.reads), c.want) << c.bytes;
  }
}

// The limit counts the bytes a field collects: an opening quotation mark
// does, LFs dropped from a text and NULs do not. Shorter fields are whole.
TEST(DataFile, LongFields) {
  const std::string k300(300, 'x');
  const std::string kMost(kMaxFieldBytes, 'x');
  const std::string kLf(1000, '\n');
  const std::string kNul(1000, '\0');
  struct {
    std::string name;
    std::string bytes;
    std::string_view reads;
    std::string want;
  } kCases[] = {
      {"300 bytes", k300 + "\r\nnext", "TT", "'" + k300 + "', 'next'"},
      {"32766 bytes", kMost + ",next", "TT", "'" + kMost + "', 'next'"},
      {"32767 bytes", kMost + "x,next", "T", "\"Illegal function call\""},
      {"quoted 32765 bytes", "\"" + kMost.substr(1) + "\"", "T",
       "'" + kMost.substr(1) + "'"},
      {"quoted 32766 bytes", "\"" + kMost + "\"", "T",
       "\"Illegal function call\""},
      {"dropped bytes", kLf + kMost + kLf + kNul + "\r\n", "T",
       "'" + kMost + "'"},
      {"32767-byte integer", std::string(kMaxFieldBytes, '0') + "1", "I",
       "\"Illegal function call\""},
      {"32766-byte integer", std::string(kMaxFieldBytes - 1, '0') + "1", "I",
       "1"},
      // A CR at the end of one 512-byte block, its look-ahead in the next.
      {"CR at block end", std::string(511, 'a') + "\rb", "TT",
       "'" + std::string(511, 'a') + "', 'b'"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadFields(c.bytes, c.reads), c.want) << c.name;
  }
}

// A file that starts with the byte-order mark is UTF-8: the mark is in no
// field, and the rest is read as ever, bytes unchanged. Anywhere else, or
// cut short, those bytes are ordinary data of a code page 437 file.
TEST(DataFile, ByteOrderMarkMakesAUtf8File) {
  constexpr auto kCp437 = text::TextEncoding::CodePage437;
  constexpr auto kUtf8 = text::TextEncoding::Utf8;
  const std::string mark = "\xef\xbb\xbf";
  struct {
    const char* in;
    std::string bytes;
    std::string_view reads;
    std::string want;
    text::TextEncoding encoding;
  } kCases[] = {
      {"the count after the mark", mark + "2\r\n\xd0\xb4\xd0\xbe\xd0\xbc,x",
       "ITT", "2, '\xd0\xb4\xd0\xbe\xd0\xbc', 'x'", kUtf8},
      {"the mark alone is an empty file", mark, "I",
       "\"Input past end of file\"", kUtf8},
      {"the mark and an end mark",
       mark + "\x1a"
              "5",
       "I", "\"Input past end of file\"", kUtf8},
      {"bytes that are not UTF-8 are read unchanged", mark + "\xff\xe3\x81,",
       "T", "'\xff\xe3\x81'", kUtf8},
      {"a quoted text after the mark", mark + "\"a, b\"", "T", "'a, b'", kUtf8},
      {"a second mark is data", mark + mark + "1", "I", "0", kUtf8},
      {"no mark", "4\r\n", "I", "4", kCp437},
      {"not at the start", "a" + mark, "T", "'a" + mark + "'", kCp437},
      {"two bytes of it",
       "\xef\xbb"
       "1",
       "T",
       "'\xef\xbb"
       "1'",
       kCp437},
      {"a blank first", " " + mark, "T", "'" + mark + "'", kCp437},
  };
  for (const auto& c : kCases) {
    text::TextEncoding encoding;
    EXPECT_EQ(ReadFields(c.bytes, c.reads, &encoding), c.want) << c.in;
    EXPECT_EQ(encoding, c.encoding) << c.in;
  }
}

// Failures name the statement that asked for the field.
TEST(DataFile, FailureNamesTheCaller) {
  DataFile file;
  ReadFromBytes(file, "");
  int line = 0;
  console::ProgramEnd end = testing_fakes::RunUntilEnd([&] {
    line = __LINE__ + 1;
    ReadTextField(file);
  });
  EXPECT_EQ(end.errorNumber, console::kInputPastEndOfFile);
  EXPECT_EQ(end.where.line, line);
  CloseDataFile(file);
}

std::string PositionText(DataFile& file, std::int64_t offset) {
  std::optional<TextPosition> at = PositionAt(file, offset);
  if (!at) return "?";
  return std::to_string(at->line) + ":" + std::to_string(at->column);
}

// Where each field read begins, as line:column, then where the reader stood
// when a read found no field.
std::string FieldStarts(const std::string& bytes, std::string_view reads) {
  DataFile file;
  ReadFromBytes(file, bytes);
  std::string starts;
  auto add = [&](const std::string& start) {
    starts += starts.empty() ? start : " " + start;
  };
  try {
    for (char read : reads) {
      if (read == 'I') ReadIntegerField(file);
      if (read == 'T') ReadTextField(file);
      add(PositionText(file, FieldStart(file)));
    }
  } catch (const console::ProgramEnd&) {
    add("end " + PositionText(file, FieldStart(file)));
  }
  CloseDataFile(file);
  return starts;
}

// Lines as an editor counts them: LF, CR LF and a lone CR each end one;
// columns count bytes from 1. A field begins at its first byte that is not
// a blank.
TEST(DataFile, WhereFieldsBegin) {
  const struct {
    std::string name;
    std::string bytes;
    std::string_view reads;
    std::string_view want;
  } kCases[] = {
      {"CR LF", Decode("2[CR][LF]ab[CR][LF][SP][SP]cd,ef[CR][LF]"), "ITTTT",
       "1:1 2:1 3:3 3:6 end 4:1"},
      {"LF alone runs a field on", Decode("2[LF]ab[LF]cd[CR][LF]x"), "IT",
       "1:1 4:1"},
      {"lone CR", Decode("a[CR]b[CR][CR][LF]c"), "TTTTT",
       "1:1 2:1 3:1 4:1 end 4:2"},
      {"LF CR", Decode("a[LF][CR]b[CR]c"), "TT", "1:1 4:1"},
      {"quoted over lines", Decode("[QT]q[CR][LF]r[QT],z[CR][LF]"), "TTT",
       "1:1 2:4 end 3:1"},
      {"NUL is dropped, TAB is a byte", Decode("[NUL][TAB]a,[NUL]b"), "TT",
       "1:2 1:6"},
      {"end mark", Decode("a[CR][LF]bc[SUB]d[CR][LF]"), "TTT",
       "1:1 2:1 end 2:3"},
      {"empty file", "", "I", "end 1:1"},
      // Offsets stay right across blocks and the system's larger reads.
      {"many lines",
       [] {
         std::string bytes;
         for (int i = 0; i < 20000; ++i) bytes += "line\r\n";
         return bytes;
       }(),
       std::string_view("TTTTTTTTTT"),
       "1:1 2:1 3:1 4:1 5:1 6:1 7:1 8:1 "
       "9:1 10:1"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FieldStarts(c.bytes, c.reads), c.want) << c.name;
  }
}

// Look-ups in any order give the same positions; those in ascending order
// scan on from the last one. The LF of a CR LF pair stands on its CR's line.
TEST(DataFile, PositionsOfOffsets) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "abc\r\n";
  bytes += "x\ny\rz";
  DataFile file;
  ReadFromBytes(file, bytes);
  const struct {
    std::int64_t offset;
    std::string_view want;
  } kCases[] = {
      {0, "1:1"},          {3, "1:4"},          {4, "1:5"},
      {5, "2:1"},          {99999, "20000:5"},  {100000, "20001:1"},
      {100001, "20001:2"}, {100002, "20002:1"}, {100004, "20003:1"},
      {100005, "20003:2"}, {7, "2:3"},          {100005, "20003:2"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(PositionText(file, c.offset), c.want) << c.offset;
  }
  EXPECT_EQ(file.trail.lines.crLineEnds, 20001);
  EXPECT_EQ(file.trail.lines.loneLfs, 1);
  EXPECT_EQ(file.trail.lines.firstLoneLfLine, 20001);
  CloseDataFile(file);
  EXPECT_EQ(PositionText(file, 0), "?");
}

// Where the reader stands after each field.
TEST(DataFile, ReaderOffsetFollowsTheFields) {
  std::string bytes = std::string(600, 'a') + "\r\n12 b\r\n";
  DataFile file;
  ReadFromBytes(file, bytes);
  EXPECT_EQ(ReaderOffset(file), 0);
  ReadTextField(file);
  EXPECT_EQ(ReaderOffset(file), 602);
  ReadIntegerField(file);
  EXPECT_EQ(FieldStart(file), 602);
  EXPECT_EQ(ReaderOffset(file), 605);
  ReadTextField(file);
  EXPECT_EQ(FieldStart(file), 605);
  EXPECT_EQ(ReaderOffset(file), 608);
  CloseDataFile(file);
}

// A text that stands whole in the file comes back as a view of its bytes;
// one the reader had to take apart (a NUL dropped, an LF run over) as a
// copy, which ReadText makes the same text either way.
TEST(DataFile, TextsAreViewsOfTheFileWhereTheyStandWhole) {
  const struct {
    std::string_view bytes;
    std::string_view want;
    bool view;
  } kCases[] = {
      {"plain,", "plain", true},
      {"[SP][TAB]padded[SP][SP][CR][LF]", "padded", true},
      {"[QT]a, b[CR][LF]c[QT],", "a, b[CR][LF]c", true},
      {"[QT]open to the end", "open to the end", true},
      {"cut[SUB]off", "cut", true},
      {"x[NUL]y,", "xy", false},
      {"[QT]x[NUL]y[QT]", "xy", false},
      {"a[LF]b[CR][LF]", "ab", false},
  };
  for (const auto& c : kCases) {
    const std::string bytes = Decode(c.bytes);
    DataFile file;
    ReadFromBytes(file, bytes);
    std::string_view text;
    ASSERT_FALSE(ReadTextView(file, {}, text)) << c.bytes;
    EXPECT_EQ(Shown(text), Shown(Decode(c.want))) << c.bytes;
    EXPECT_EQ(InFileBytes(file, text), c.view) << c.bytes;
    const std::string viewed(text);
    std::string copy;
    ReadFromBytes(file, bytes);
    ASSERT_FALSE(ReadText(file, {}, copy)) << c.bytes;
    EXPECT_EQ(copy, viewed) << c.bytes;
    CloseDataFile(file);
  }
}

}  // namespace
}  // namespace topics
