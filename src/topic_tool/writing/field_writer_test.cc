/*
 * Checks the field forms by a round trip: texts are put into a form, written out as a topic file,
 * and read again by the reader from the testing helpers, which must return the text held in the
 * form. The same texts also go through the direct append, which has to agree with the two-step way
 * in bytes, range and flags. Further tests try the length limit on both of its sides and spell out
 * the exact bytes of small topic files.
 */
#include "topic_tool/writing/field_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/program_end.h"
#include "testing/topic_texts.h"

namespace topic_tool {
namespace {

// What the program's field reader gives back for these texts written as a
// topic of one card per pair.
std::vector<std::string> ReadBack(const std::vector<FieldForm>& forms) {
  std::vector<FieldForm> terms, definitions;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    // Each form stands as a term with a plain definition after it, so a field that ran on or ended
    // early would shift what is read for the later ones.
    terms.push_back(forms[i]);
    definitions.push_back(FormOf("d"));
  }
  return testing_fakes::ReadTopicBytes(
             TopicFileBytes(false, terms, definitions))
      .terms;
}

TEST(FormOf, EveryByteWithARoleInTheFieldSyntax) {
  struct {
    std::string text;
    bool quoted;
    bool replaced;
    std::string back;  // what the reader then gives
  } cases[] = {
      {"plain words", false, false, "plain words"},
      {"", false, false, ""},
      {"runs   of   blanks", false, false, "runs   of   blanks"},
      {"a, b", true, false, "a, b"},
      {" leading", true, false, " leading"},
      {"trailing ", true, false, "trailing "},
      {"   ", true, false, "   "},
      {"\tfirst TAB", true, false, "\tfirst TAB"},
      {"last TAB\t", false, false, "last TAB\t"},
      {"in\tside", false, false, "in\tside"},
      {"line\r\nbreak", true, false, "line\r\nbreak"},
      {"lone\rCR", true, false, "lone\rCR"},
      {"lone\nLF", true, false, "lone\nLF"},
      {"\nfirst LF", true, false, "\nfirst LF"},
      {"say \"hi\" twice", false, false, "say \"hi\" twice"},
      {"\"starts\" quoted", false, true, "'starts' quoted"},
      {"\"a\", b", true, true, "'a', b"},
      {"x \"y\" ", true, true, "x 'y' "},
      {"\xE9t\xE9 \x82\xFF", false, false, "\xE9t\xE9 \x82\xFF"},
      {"beep\x07 \x0C", false, false, "beep\x07 \x0C"},
  };
  std::vector<FieldForm> forms;
  for (const auto& c : cases) {
    FieldForm form = FormOf(c.text);
    EXPECT_EQ(form.quoted, c.quoted) << c.text;
    EXPECT_EQ(form.quotesReplaced, c.replaced) << c.text;
    EXPECT_EQ(form.text, c.back) << c.text;
    // All cases go into one topic, so each field is also read with others before and after it.
    forms.push_back(form);
  }
  std::vector<std::string> back = ReadBack(forms);
  for (std::size_t i = 0; i < forms.size(); ++i)
    EXPECT_EQ(back[i], forms[i].text) << cases[i].text;

  // The import writes its fields straight into the topic's bytes: the same
  // bytes and the same form.
  for (const auto& c : cases) {
    // The byte already in `out` shows that the range counts from the start of `out` and not of the
    // field: for "a, b" it begins at 2, after the x and the opening mark.
    std::string direct = "x";
    WrittenField written = AppendTextField(direct, c.text);
    std::string viaForm = "x";
    FieldForm form = FormOf(c.text);
    AppendField(viaForm, form);
    EXPECT_EQ(direct, viaForm) << c.text;
    EXPECT_EQ(direct.substr(written.at, written.size), form.text) << c.text;
    EXPECT_EQ(written.quoted, form.quoted) << c.text;
    EXPECT_EQ(written.quotesReplaced, form.quotesReplaced) << c.text;
  }
}

TEST(MaxTextBytes, TheReaderCountsAQuotedFieldsOpeningMark) {
  std::string longest(topics::kMaxFieldBytes, 'x');
  FieldForm unquoted = FormOf(longest);
  EXPECT_EQ(MaxTextBytes(unquoted), longest.size());
  EXPECT_EQ(ReadBack({unquoted})[0], longest);

  // The leading blank takes the place of one x: the text is still 32,766 bytes long, but it now
  // needs quotes, and the opening mark brings the field to 32,767, one more than the reader takes.
  FieldForm quoted = FormOf(" " + longest.substr(1));
  ASSERT_TRUE(quoted.quoted);
  EXPECT_EQ(MaxTextBytes(quoted), longest.size() - 1);
  EXPECT_EQ(testing_fakes::ReadTopicBytes(
                TopicFileBytes(false, {quoted}, {FormOf("d")}))
                .failure.errorNumber,
            console::kIllegalFunctionCall);
  // One x fewer gives 32,765 bytes of text and 32,766 with the opening mark, the longest quoted
  // field that is read.
  FieldForm fits = FormOf(" " + longest.substr(2));
  EXPECT_EQ(ReadBack({fits})[0], fits.text);
}

TEST(TopicFileBytes, CountFirstOneFieldALineCrLf) {
  EXPECT_EQ(TopicFileBytes(false, {FormOf("a"), FormOf("b, c")},
                           {FormOf("1"), FormOf(" 2")}),
            "2\r\na\r\n1\r\n\"b, c\"\r\n\" 2\"\r\n");
  // The UTF-8 mark comes before the count, and bytes above 7Fh call for no quotes.
  EXPECT_EQ(TopicFileBytes(true, {FormOf("\xC3\xA9")}, {FormOf("e")}),
            "\xEF\xBB\xBF"
            "1\r\n\xC3\xA9\r\ne\r\n");
}

}  // namespace
}  // namespace topic_tool
