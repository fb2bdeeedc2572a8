/*
 * Runs the topic list edits on short lists spelled out as bytes and compares the whole result with
 * the bytes expected. The cases go through ReadTopicList first, because the edits splice by the
 * offsets that reading recorded. After adding one record, removing, renaming or moving, the result
 * is also read back, so that bytes which look right but split into other fields are caught. Many
 * cases end without a line end or carry records past the count, since these are where a splice can
 * run two fields together or lose the tail.
 */
#include "topic_tool/writing/topic_list_edit.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/topic_texts.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

// Adds one fixed record, so that a case has to vary only the list it starts from.
std::optional<std::string> Added(const std::string& bytes) {
  return ListWithTopic(testing_fakes::ReadTopicList(bytes, "DATLOC.DAT"),
                       FormOf("New, topic"), FormOf("NEW.DAT"));
}

// How the data ends decides how the record goes in. When it ends inside A.DAT, that field is
// written again with a line end first; when a line end closes it, the old bytes are copied as they
// stand. A count of -3 is taken as 0, so one added record makes it 1 and X stays behind as
// uncounted.
TEST(ListWithTopic, TheNewRecordIsTheOneAfterTheLastCounted) {
  // The name holds a comma, so its written form has quotation marks; bare, it would read back as
  // two fields.
  const std::string kRecord = "\"New, topic\"\r\nNEW.DAT\r\n";
  struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"one field a line", "1\r\nA\r\nA.DAT\r\n",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"uncounted records stay after it",
       "1\r\nA\r\nA.DAT\r\nOld\r\nOLD.DAT\r\n",
       "2\r\nA\r\nA.DAT\r\n" + kRecord + "Old\r\nOLD.DAT\r\n"},
      {"the end mark and what follows it stay", "1\r\nA\r\nA.DAT\r\n\x1AZZ",
       "2\r\nA\r\nA.DAT\r\n" + kRecord + "\x1AZZ"},
      {"no final line end", "1\r\nA\r\nA.DAT", "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"trailing blanks at the end", "1\r\nA\r\nA.DAT  ",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"a CR alone at the very end", "1\r\nA\r\nA.DAT\r",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"an unclosed quote at the end", "1\r\nA\r\n\"A.DAT",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"a closed quote at the end", "1\r\nA\r\n\"A.DAT\"",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"the end mark right after the last field", "1\r\nA\r\nA.DAT\x1A",
       "2\r\nA\r\nA.DAT\r\n" + kRecord + "\x1A"},
      {"fields separated by commas", "1,A,A.DAT,B,B.DAT\r\n",
       "2,A,A.DAT," + kRecord + "B,B.DAT\r\n"},
      {"text after a closing quote", "1\r\n\"A\"\r\n\"A.DAT\"junk\r\n",
       "2\r\n\"A\"\r\n\"A.DAT\"" + kRecord + "junk\r\n"},
      {"blanks around the count", "  1 \r\nA\r\nA.DAT\r\n",
       "  2 \r\nA\r\nA.DAT\r\n" + kRecord},
      {"a count of 0", "0\r\n", "1\r\n" + kRecord},
      {"a count of 0 at the very end", "0", "1\r\n" + kRecord},
      {"a negative count", "-3\r\nX\r\n", "1\r\n" + kRecord + "X\r\n"},
      {"a count in hexadecimal", "&H1\r\nA\r\nA.DAT\r\n",
       "2\r\nA\r\nA.DAT\r\n" + kRecord},
      {"the UTF-8 mark",
       "\xEF\xBB\xBF"
       "1\r\nA\r\nA.DAT\r\n",
       "\xEF\xBB\xBF"
       "2\r\nA\r\nA.DAT\r\n" +
           kRecord},
  };
  for (const auto& c : cases) {
    std::optional<std::string> after = Added(c.before);
    ASSERT_TRUE(after.has_value()) << c.what;
    EXPECT_EQ(*after, c.after) << c.what;
    DataFileText before = testing_fakes::ReadTopicList(c.before, "before");
    DataFileText read = testing_fakes::ReadTopicList(*after, "after");
    // The new count must take in exactly one record more: too low would hide the new record, too
    // high would pull in an uncounted one such as Old.
    ASSERT_EQ(read.seconds.size(), before.seconds.size() + 1) << c.what;
    // Texts are compared here, not bytes, because the last file field may have been written in
    // another form: an A.DAT with an unclosed quotation mark comes back as a bare A.DAT.
    for (std::size_t i = 0; i < before.seconds.size(); ++i) {
      EXPECT_EQ(read.firsts[i].Text(), before.firsts[i].Text()) << c.what;
      EXPECT_EQ(read.seconds[i].Text(), before.seconds[i].Text()) << c.what;
    }
    // The last record read is the last one counted, so this fails if the new record lands behind
    // Old instead of before it.
    EXPECT_EQ(read.firsts.back().Text(), "New, topic") << c.what;
    EXPECT_EQ(read.seconds.back().Text(), "NEW.DAT") << c.what;
  }
}

// The two lists fail different halves of the check: the first has an LF among the collected count
// bytes, the second has collected bytes that differ from those in the file. The second literal is
// split after \0 so that the 1 is not read as part of an octal escape, and its length of 5 keeps
// the NUL in the string.
TEST(ListWithTopic, ACountThatRunsOverALineIsNotRewritten) {
  // LF alone does not end a number: the count field takes the next line in.
  EXPECT_FALSE(Added("1\n\r\nA\r\nA.DAT\r\nB.DAT\r\n").has_value());
  // The reader drops a NUL inside the count, so its bytes are not its digits.
  EXPECT_FALSE(Added(std::string("0\0"
                                 "1\r\n",
                                 5) +
                     "A\r\nA.DAT\r\n")
                   .has_value());
}

using Records = std::vector<std::pair<std::string, std::string>>;

// Goes by `seconds`, as the edits do, so records past the count are left out of the comparison.
Records RecordsOf(const std::string& bytes) {
  Records records;
  DataFileText list = testing_fakes::ReadTopicList(bytes, "DATLOC.DAT");
  for (std::size_t i = 0; i < list.seconds.size(); ++i)
    records.emplace_back(list.firsts[i].Text(), list.seconds[i].Text());
  return records;
}

// Each edit gives these bytes, and they read as the records meant.
TEST(ListEdits, KeepEveryByteTheyDoNotChange) {
  // C.DAT has no line end, so the data ends inside the last record. Removing or renaming that
  // record needs no repair, but moving another one behind it does, or C.DAT would run into the
  // next name.
  const std::string kThree =
      "3\r\nA\r\nA.DAT\r\n\"B, b\"\r\nB.DAT\r\nC\r\nC.DAT";
  enum Kind { Remove, Rename, Move };
  struct {
    const char* what;
    std::string before;
    Kind kind;
    std::size_t index;
    std::size_t to;  // Move
    std::string after;
  } cases[] = {
      {"remove the first", kThree, Remove, 0, 0,
       "2\r\n\"B, b\"\r\nB.DAT\r\nC\r\nC.DAT"},
      {"remove the last, which ends the data", kThree, Remove, 2, 0,
       "2\r\nA\r\nA.DAT\r\n\"B, b\"\r\nB.DAT\r\n"},
      {"remove keeps uncounted records and the end mark",
       "2\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\nOld\r\nOLD.DAT\r\n\x1Azz", Remove, 1,
       0, "1\r\nA\r\nA.DAT\r\nOld\r\nOLD.DAT\r\n\x1Azz"},
      {"remove among commas", "2,A,A.DAT,B,B.DAT\r\n", Remove, 0, 0,
       "1,B,B.DAT\r\n"},
      {"rename keeps the file field as written",
       "2\r\nA\r\n  \"A.DAT\"\r\nB\r\nB.DAT\r\n", Rename, 0, 0,
       "2\r\n\"New, name\"\r\n  \"A.DAT\"\r\nB\r\nB.DAT\r\n"},
      {"rename the last, which ends the data", kThree, Rename, 2, 0,
       "3\r\nA\r\nA.DAT\r\n\"B, b\"\r\nB.DAT\r\n\"New, name\"\r\nC.DAT"},
      {"move the last to the front: it gets a line end", kThree, Move, 2, 0,
       "3\r\nC\r\nC.DAT\r\nA\r\nA.DAT\r\n\"B, b\"\r\nB.DAT\r\n"},
      {"move the first to the end", kThree, Move, 0, 2,
       "3\r\n\"B, b\"\r\nB.DAT\r\nC\r\nC.DAT\r\nA\r\nA.DAT\r\n"},
      {"move within, the UTF-8 mark and the tail kept",
       "\xEF\xBB\xBF"
       "3\r\nA\r\nA.DAT\r\nB\r\nB.DAT\r\nC\r\nC.DAT\r\nX\r\n",
       Move, 1, 0,
       "\xEF\xBB\xBF"
       "3\r\nB\r\nB.DAT\r\nA\r\nA.DAT\r\nC\r\nC.DAT\r\nX\r\n"},
  };
  for (const auto& c : cases) {
    DataFileText list = testing_fakes::ReadTopicList(c.before, "DATLOC.DAT");
    // The same edit is made on plain pairs of texts, which gives the expected records without
    // relying on any byte offsets.
    Records want = RecordsOf(c.before);
    std::optional<std::string> after;
    switch (c.kind) {
      case Remove:
        after = ListWithoutTopic(list, c.index);
        want.erase(want.begin() + static_cast<long>(c.index));
        break;
      case Rename:
        after = ListWithName(list, c.index, FormOf("New, name"));
        want[c.index].first = "New, name";
        break;
      case Move: {
        after = ListWithTopicMoved(list, c.index, c.to);
        auto moved = want[c.index];
        // `to` is a place in the list after the record is taken out. Moving 0 to 2 in A, B, C
        // leaves B, C and inserts at 2, giving B, C, A; the copy is made first because erasing
        // shifts the rest.
        want.erase(want.begin() + static_cast<long>(c.index));
        want.insert(want.begin() + static_cast<long>(c.to), moved);
        break;
      }
    }
    ASSERT_TRUE(after.has_value()) << c.what;
    EXPECT_EQ(*after, c.after) << c.what;
    EXPECT_EQ(RecordsOf(*after), want) << c.what;
  }
}

// The count is checked before anything is spliced, so even a move from 0 to 0, which would keep
// the order, gives none.
TEST(ListEdits, RefuseACountThatCannotBeRewritten) {
  // As in ListWithTopic: LF alone does not end the count field.
  DataFileText list = testing_fakes::ReadTopicList(
      "1\n\r\nA\r\nA.DAT\r\nB.DAT\r\n", "DATLOC.DAT");
  EXPECT_FALSE(ListWithoutTopic(list, 0).has_value());
  EXPECT_FALSE(ListWithName(list, 0, FormOf("X")).has_value());
  EXPECT_FALSE(ListWithTopicMoved(list, 0, 0).has_value());
}

// With `utf8` set, the three bytes of the mark stand before the count; the record itself is laid
// out the same way in both lists.
TEST(NewTopicList, OneRecord) {
  EXPECT_EQ(NewTopicList(false, FormOf("Birds"), FormOf("BIRDS.DAT")),
            "1\r\nBirds\r\nBIRDS.DAT\r\n");
  EXPECT_EQ(NewTopicList(true, FormOf("Птицы"), FormOf("PTITSY.DAT")),
            "\xEF\xBB\xBF"
            "1\r\nПтицы\r\nPTITSY.DAT\r\n");
}

// Several records go in together, in order, after the last counted one,
// and the count grows by all of them at once.
TEST(ListWithTopics, SeveralRecordsInOneChange) {
  std::vector<NewRecord> records = {
      {.name = FormOf("Spanish"), .file = FormOf("SPANISH.DAT")},
      {.name = FormOf("Spanish::Verbs"), .file = FormOf("SPANISHV.DAT")}};
  // Colons do not call for quotation marks, so both names are expected bare.
  const std::string kRecords =
      "Spanish\r\nSPANISH.DAT\r\nSpanish::Verbs\r\nSPANISHV.DAT\r\n";
  struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"uncounted records stay after them",
       "1\r\nA\r\nA.DAT\r\nOld\r\nOLD.DAT\r\n",
       "3\r\nA\r\nA.DAT\r\n" + kRecords + "Old\r\nOLD.DAT\r\n"},
      {"no final line end", "1\r\nA\r\nA.DAT",
       "3\r\nA\r\nA.DAT\r\n" + kRecords},
      {"a count of 0 at the very end", "0", "2\r\n" + kRecords},
  };
  // For the list that ends in A.DAT, the count goes from 1 to 1 + 2 = 3 and the missing line end
  // is added once, before the first new record. For a lone 0, the line end closes the count
  // instead.
  for (const auto& c : cases) {
    std::optional<std::string> after = ListWithTopics(
        testing_fakes::ReadTopicList(c.before, "DATLOC.DAT"), records);
    ASSERT_TRUE(after.has_value()) << c.what;
    EXPECT_EQ(*after, c.after) << c.what;
  }
  // A new list of these records has the same bytes as adding them to a lone 0.
  EXPECT_EQ(NewTopicList(false, records), "2\r\n" + kRecords);
}

}  // namespace
}  // namespace topic_tool
