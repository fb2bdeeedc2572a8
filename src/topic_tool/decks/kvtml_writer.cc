// Writing a vocabulary file: two identifiers, the term and the definition,
// and one entry of two translations a card.
#include "topic_tool/decks/kvtml_writer.h"

#include "text/code_page_text.h"
#include "text/unicode_text.h"
#include "topic_tool/files/diagnostics.h"

namespace topic_tool {
namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" "
    "\"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
    "<kvtml version=\"2.0\">\n"
    "  <information>\n"
    "    <generator>";
constexpr std::string_view kIdentifiers =
    "</generator>\n"
    "  </information>\n"
    "  <identifiers>\n"
    "    <identifier id=\"0\">\n"
    "      <name>Term</name>\n"
    "      <locale>Term</locale>\n"
    "    </identifier>\n"
    "    <identifier id=\"1\">\n"
    "      <name>Definition</name>\n"
    "      <locale>Definition</locale>\n"
    "    </identifier>\n"
    "  </identifiers>\n"
    "  <entries>\n";
constexpr std::string_view kTail = "  </entries>\n</kvtml>\n";

// The text as element content: markup characters as entities, CR as a
// character reference (a parser makes a CR alone an LF), and the controls
// XML 1.0 has no form for as U+FFFD.
void AppendEscaped(std::string& out, std::string_view text, int& replaced) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '\r') {
      out += "&#13;";
    } else if (byte < 0x20 && c != '\t' && c != '\n') {
      out += "\xEF\xBF\xBD";
      ++replaced;
    } else {
      out += c;
    }
  }
}

void AppendTranslation(std::string& out, char id, std::string_view text,
                       int& replaced) {
  out += "      <translation id=\"";
  out += id;
  out += "\">\n        <text>";
  AppendEscaped(out, text, replaced);
  out += "</text>\n      </translation>\n";
}

// Bytes of a UTF-8 topic that are not UTF-8 become U+FFFD, as the program
// shows them (the export has told of them already).
std::string Utf8Of(const DataFileText& topic, std::string_view text) {
  if (!topic.utf8) return text::Utf8OfCodePage(text);
  if (text::IsUtf8(text)) return std::string(text);
  int replaced = 0;
  return text::LossyUtf8(text, replaced);
}

}  // namespace

std::string KvtmlText(const std::vector<std::string>& terms,
                      const std::vector<std::string>& definitions,
                      int& replaced) {
  std::string out(kHead);
  out += kKvtmlGenerator;
  out += kIdentifiers;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    out += "    <entry id=\"" + std::to_string(i) + "\">\n";
    AppendTranslation(out, '0', terms[i], replaced);
    AppendTranslation(out, '1', definitions[i], replaced);
    out += "    </entry>\n";
  }
  out += kTail;
  return out;
}

Exit ExportKvtml(const DataFileText& topic, const std::string& fileName,
                 std::FILE* out, std::FILE* err) {
  std::vector<std::string> terms, definitions;
  for (std::size_t i = 0; i < topic.seconds.size(); ++i) {
    terms.push_back(Utf8Of(topic, topic.firsts[i].Text()));
    definitions.push_back(Utf8Of(topic, topic.seconds[i].Text()));
  }
  int replaced = 0;
  std::string text = KvtmlText(terms, definitions, replaced);
  Diagnostics diagnostics;
  if (replaced > 0) {
    Report(diagnostics,
           {.file = fileName,
            .level = Level::Warning,
            .text =
                CountText(replaced, "control character", "control characters") +
                " written as U+FFFD, which XML has no form for"});
  }
  PrintMessages(diagnostics, err);
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fflush(out) != 0) {
    ReportNow(
        diagnostics,
        {.level = Level::Error, .text = "the cards could not be written out"},
        err);
    return Exit::Failed;
  }
  return Exit::Done;
}

}  // namespace topic_tool
