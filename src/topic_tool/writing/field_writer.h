// Writing texts as data-file fields so that the program's field reader gives
// each back exactly. The reader skips blanks before a field, takes a field
// that starts with a quotation mark as quoted up to the next one, ends an
// unquoted field at a comma or CR, drops LFs from it and removes leading
// TABs and trailing blanks; NUL bytes vanish wherever they stand and 1Ah
// ends the file. So a text is written as it stands where none of that
// touches it, in quotation marks where it holds a comma, CR or LF, starts
// with a blank, TAB or quotation mark, or ends with a blank.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_encoding.h"

namespace topic_tool {

struct FieldForm {
  std::string text;  // what the reader will give back
  bool quoted = false;
  // The text needed quotation marks and held one, which no quoted field
  // can hold: its quotation marks became apostrophes.
  bool quotesReplaced = false;
};

// REQUIRES: `text` holds no NUL and no 1Ah byte.
FieldForm FormOf(std::string text);

// The most bytes a text may have in this form: the reader refuses a field
// of more than 32,766 bytes, and a quoted field's opening mark counts.
std::size_t MaxTextBytes(const FieldForm& form);

// Appends the field and a CR LF.
void AppendField(std::string& out, const FieldForm& form);

// Where AppendTextField put a text: out.substr(at, size) is what the reader
// will give back.
struct WrittenField {
  std::size_t at = 0;
  std::size_t size = 0;
  bool quoted = false;
  bool quotesReplaced = false;
};

// Appends `text` in the form FormOf gives it, and a CR LF, without a copy
// of its own. REQUIRES: `text` holds no NUL and no 1Ah byte, and does not
// point into `out`.
WrittenField AppendTextField(std::string& out, std::string_view text);
std::size_t MaxTextBytes(const WrittenField& written);

inline constexpr std::string_view kUtf8Mark = text::kUtf8ByteOrderMark;

// A topic file: the mark for a UTF-8 topic, the count, then each term and
// its definition, one field a line.
std::string TopicFileBytes(bool utf8, const std::vector<FieldForm>& terms,
                           const std::vector<FieldForm>& definitions);

}  // namespace topic_tool
