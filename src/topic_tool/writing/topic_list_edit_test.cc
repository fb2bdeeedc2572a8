#include "topic_tool/writing/topic_list_edit.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "testing/topic_texts.h"
#include "topic_tool/files/topic_files.h"

namespace topic_tool {
namespace {

std::optional<std::string> Added(const std::string& bytes) {
  return ListWithTopic(testing_fakes::ReadTopicList(bytes, "DATLOC.DAT"),
                       FormOf("New, topic"), FormOf("NEW.DAT"));
}

TEST(ListWithTopic, TheNewRecordIsTheOneAfterTheLastCounted) {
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
    ASSERT_EQ(read.seconds.size(), before.seconds.size() + 1) << c.what;
    for (std::size_t i = 0; i < before.seconds.size(); ++i) {
      EXPECT_EQ(read.firsts[i].text, before.firsts[i].text) << c.what;
      EXPECT_EQ(read.seconds[i].text, before.seconds[i].text) << c.what;
    }
    EXPECT_EQ(read.firsts.back().text, "New, topic") << c.what;
    EXPECT_EQ(read.seconds.back().text, "NEW.DAT") << c.what;
  }
}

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

TEST(NewTopicList, OneRecord) {
  EXPECT_EQ(NewTopicList(false, FormOf("Birds"), FormOf("BIRDS.DAT")),
            "1\r\nBirds\r\nBIRDS.DAT\r\n");
  EXPECT_EQ(NewTopicList(true, FormOf("Птицы"), FormOf("PTITSY.DAT")),
            "\xEF\xBB\xBF"
            "1\r\nПтицы\r\nPTITSY.DAT\r\n");
}

}  // namespace
}  // namespace topic_tool
