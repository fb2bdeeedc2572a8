// Making the history's rows and handing them to the installed log.
#include "review/answer_history.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/answer_log.h"
#include "console/console.h"
#include "text/code_page_text.h"

namespace review {
namespace {

struct HistoryTopic {
  std::string file;  // UTF-8
};

// Set by SetHistoryTopic and read by RecordTerm for each row. The log has to be installed before
// the topic is set: without one the name here stays as it was.
HistoryTopic currentTopic;

std::string Utf8Of(std::string_view bytes, text::TextEncoding encoding) {
  if (encoding == text::TextEncoding::Utf8) return std::string(bytes);
  return text::Utf8OfCodePage(bytes);
}

}  // namespace

std::string EscapedHistoryField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      // Without this, a backslash followed by a t in a text would look the same as an escaped tab.
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string IsoTime(const console::WallTime& time) {
  using namespace std::chrono;
  // With the offset added, plain day arithmetic gives the local date and time.
  std::int64_t local = time.epochSeconds + time.utcOffsetSeconds;
  std::int64_t days = local / 86400;
  std::int64_t second = local % 86400;
  // Division rounds toward zero, so a time before 1970 leaves a negative rest: -3600 gives day 0
  // and -3600, corrected to day -1 and 82800, which is 23:00.
  if (second < 0) {
    second += 86400;
    --days;
  }
  year_month_day date{sys_days{std::chrono::days{days}}};
  // The sign is printed apart from the figures, as an offset of minus 30 minutes has the hour 00,
  // which cannot carry it.
  int offset = std::abs(time.utcOffsetSeconds) / 60;
  char text[40];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d",
      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
      static_cast<unsigned>(date.day()), static_cast<int>(second / 3600),
      static_cast<int>(second / 60 % 60), static_cast<int>(second % 60),
      time.utcOffsetSeconds < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

std::string HistoryRow(const console::WallTime& when, std::string_view folder,
                       std::string_view topic, std::string_view term, int tries,
                       std::int64_t firstAnswerNanos,
                       std::string_view definition) {
  // Half a tenth is added to round to the nearest: 2'449'999'999 gives 24, written 2.4, and
  // 50'000'000 gives 1, written 0.1. Whole numbers also keep the point independent of the locale.
  std::int64_t tenths = (firstAnswerNanos + 50'000'000) / 100'000'000;
  char figures[48];
  std::snprintf(figures, sizeof figures, "\t%d\t%lld.%lld\t", tries,
                static_cast<long long>(tenths / 10),
                static_cast<long long>(tenths % 10));
  return IsoTime(when) + "\t" + EscapedHistoryField(folder) + "\t" +
         EscapedHistoryField(topic) + "\t" + EscapedHistoryField(term) +
         figures + EscapedHistoryField(definition) + "\n";
}

void SetHistoryTopic(std::string_view topicFile, text::TextEncoding encoding) {
  if (console::CurrentAnswerLog() == nullptr) return;
  currentTopic.file = Utf8Of(topicFile, encoding);
}

TermRecord StartTermRecord() {
  return TermRecord{.kept = console::CurrentAnswerLog() != nullptr};
}

void NoteQuestionShown(TermRecord& record) {
  // Only the first showing counts; a question shown again after a wrong answer does not restart
  // the time.
  if (!record.kept || record.shownAt >= 0) return;
  record.shownAt = console::Current().clock->MonotonicNanos();
}

// Each answer adds a try, but only the first is timed. NoteQuestionShown has to come before it,
// since the time is taken from shownAt.
void NoteAnswer(TermRecord& record) {
  if (!record.kept) return;
  ++record.tries;
  if (record.firstAnswerNanos < 0) {
    record.firstAnswerNanos =
        console::Current().clock->MonotonicNanos() - record.shownAt;
  }
}

void RecordTerm(const TermRecord& record, std::string_view term,
                std::string_view definition, text::TextEncoding encoding) {
  console::AnswerLog* log = console::CurrentAnswerLog();
  // A record started without a history has counted nothing, so it gives no row even if a log has
  // been installed since.
  if (!record.kept || log == nullptr) return;
  log->Append(HistoryRow(console::Current().clock->Now(), log->Folder(),
                         currentTopic.file, Utf8Of(term, encoding),
                         record.tries, record.firstAnswerNanos,
                         Utf8Of(definition, encoding)));
}

}  // namespace review
