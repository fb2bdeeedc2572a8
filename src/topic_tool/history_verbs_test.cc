// missed, due and stats on histories made by hand: Leitner boxes moving up
// and back, due days across months and years, broken rows, renamed topics,
// terms gone from their topics, other folders' rows.
#include "topic_tool/history_verbs.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "testing/topic_texts.h"
#include "topic_tool/files/topic_files.h"
#include "topic_tool/history_context.h"
#include "topic_tool/sparkline.h"

namespace topic_tool {
namespace {

using history::ParseHistory;
using testing_fakes::FileBytes;

// One row for Keep to write. The texts are borrowed, not copied, so strings made at run time must
// outlive the call to Keep. The topic is a file name, as BIRDS.DAT, and the term stands as the
// file would hold it, with a tab already written as backslash and t.
struct Answer {
  const char* time;  // ISO 8601 with its offset
  const char* topic;
  const char* term;
  // 1 is right the first time, and each try above 1 counts as one miss in the hardest cards of
  // stats.
  int tries;
  double seconds = 1.0;
};

// Counts days in the unit of MemoryOptions::today, so a test sets its own today and does not hang
// on the clock: 1970-01-02 gives 1 and 2026-01-01 gives 20454.
std::int32_t Day(const char* date) {
  int y, m, d;
  std::sscanf(date, "%d-%d-%d", &y, &m, &d);
  using namespace std::chrono;
  return static_cast<std::int32_t>(sys_days{
      year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}}
                                       .time_since_epoch()
                                       .count());
}

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  // Filled by Run for tab-separated output only; empty for text and when the verb prints a
  // sentence in place of rows.
  std::vector<std::string> terms;  // the first column of the rows, if any
};

// Rewinds first, since the verb leaves the file position at the end of what it wrote. Closes the
// file too, so each file can be taken once.
std::string TakeAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    text.append(block, got);
  std::fclose(file);
  return text;
}

// A folder with the topics Birds (six cards) and Trees (four), the history
// `answers` of it (and `extra` lines as they stand), and one verb run there.
class HistoryFolder {
 public:
  // The current folder is read only after `in` has been built, as it is the folder the verbs work
  // in and the one the rows must name.
  HistoryFolder() : in(folder.Path()) {
    here = std::filesystem::current_path().string();
    // The list of topics: the count, then a name and a file name for each topic, one to a line.
    folder.Write("DATLOC.DAT",
                 "2\r\nBirds\r\nBIRDS.DAT\r\nTrees\r\nTREES.DAT\r\n");
    folder.Write("BIRDS.DAT",
                 "6\r\nowl,hoots\r\nwren,small\r\nkite,soars\r\nrook,caws\r\n"
                 "crow,black\r\nswan,white\r\n");
    folder.Write("TREES.DAT",
                 "4\r\noak,acorns\r\nash,keys\r\nyew,red\r\nfir,cones\r\n");
  }

  // Builds the whole file from the header on at each call. `extra` comes last and gets no line
  // end, so that a test can end the file in the middle of a row. `folderName` replaces the folder
  // in every row of `answers`, to make rows of some other folder.
  void Keep(const std::vector<Answer>& answers, const std::string& extra = "",
            const std::string& folderName = "") {
    std::string bytes(kHistoryHeader);
    for (const Answer& a : answers) {
      char figures[64];
      std::snprintf(figures, sizeof figures, "\t%d\t%.1f\n", a.tries,
                    a.seconds);
      // The columns are time, folder, topic, term, tries and seconds. Nothing is escaped here, so
      // a term given with a real tab would make one field too many.
      bytes += std::string(a.time) + "\t" +
               (folderName.empty() ? here : folderName) + "\t" + a.topic +
               "\t" + a.term + figures;
    }
    folder.Write("h.tsv", bytes + extra);
  }

  // Calls the verb directly, with no command line between, and collects what it wrote. The options
  // come by value, so setting the history path leaves the caller's own copy alone and a test can
  // run again with one field changed.
  Outcome Run(Exit (*verb)(const MemoryOptions&, std::FILE*, std::FILE*),
              MemoryOptions options) {
    options.history = folder.Path() + "/h.tsv";
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Outcome outcome;
    outcome.status = static_cast<int>(verb(options, out, err));
    outcome.out = TakeAll(out);
    outcome.err = TakeAll(err);
    // A verb with nothing to list can print a sentence even when rows were asked for; without the
    // test for the header its first word would pass for a term.
    if (options.tsv && outcome.out.starts_with("term\t")) {
      // Starts just past the header's line end, so that the header's own "term" is not taken for a
      // card.
      std::size_t at = outcome.out.find('\n') + 1;
      for (std::size_t end;
           (end = outcome.out.find('\n', at)) != std::string::npos;
           at = end + 1) {
        std::string row = outcome.out.substr(at, end - at);
        // The row "owl, Birds, 1, 2026-01-02", parted by tabs, gives "owl".
        outcome.terms.push_back(row.substr(0, row.find('\t')));
      }
    }
    return outcome;
  }

  // Must stay above `in`: members are built in this order, and `in` needs the path of a folder
  // that is there. They go in the reverse order, `in` before the folder.
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in;
  std::string here;
};

// Callers pass a count of 9, more than the longest list they expect, so that a card too many shows
// up in the comparison and is not cut off.
std::string Joined(const std::vector<std::string>& texts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && i < texts.size(); ++i)
    out += (i ? " " : "") + texts[i];
  return out;
}

// The cases fit boxes whose wait doubles, from 1 day in box 1 to 32 in box 6. A card starts in box
// 1, goes up one when right the first time and back to box 1 on a miss. Oak, right once on
// 2026-12-30, is in box 2 and due two days later, on 2027-01-01. Kite, in box 3 on 2026-02-28, is
// due four days later, on March 4, so not on the 3rd.
TEST(HistoryDue, BoxesAndDays) {
  const struct {
    const char* name;
    std::vector<Answer> answers;
    const char* today;
    std::string due;  // the due cards, most overdue first
  } kCases[] = {
      {"never drilled is not due", {}, "2026-01-01", ""},
      // Right the first time twice: box 3, due 4 days after the last pass.
      {"up two boxes, not yet",
       {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-03T10:00:00+00:00", "BIRDS.DAT", "owl", 1}},
       "2026-01-06",
       ""},
      {"up two boxes, due",
       {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-03T10:00:00+00:00", "BIRDS.DAT", "owl", 1}},
       "2026-01-07",
       "owl"},
      // Box 4, then a miss: back to box 1, due the next day.
      {"a miss goes back to box 1",
       {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-03T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-07T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-15T10:00:00+00:00", "BIRDS.DAT", "owl", 3}},
       "2026-01-16",
       "owl"},
      {"the top box waits 32 days",
       {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-02T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-03T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-04T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-05T10:00:00+00:00", "BIRDS.DAT", "owl", 1},
        {"2026-01-06T10:00:00+00:00", "BIRDS.DAT", "owl", 1}},
       "2026-02-07",
       "owl"},
      {"across the end of January",
       {{"2026-01-29T10:00:00+00:00", "BIRDS.DAT", "kite", 1},
        {"2026-01-31T10:00:00+00:00", "BIRDS.DAT", "kite", 1}},
       "2026-02-04",
       "kite"},
      {"across the end of February, not yet",
       {{"2026-02-27T10:00:00+00:00", "BIRDS.DAT", "kite", 1},
        {"2026-02-28T10:00:00+00:00", "BIRDS.DAT", "kite", 1}},
       "2026-03-03",
       ""},
      {"across the year",
       {{"2026-12-30T10:00:00+00:00", "TREES.DAT", "oak", 1}},
       "2027-01-01",
       "oak"},
      // The day is the answer's own local day: 23:30 at -05:00 is still the
      // 30th there, though the 31st in UTC.
      {"the local day of the row",
       {{"2026-12-30T23:30:00-05:00", "TREES.DAT", "oak", 2}},
       "2026-12-31",
       "oak"},
      {"most overdue first",
       {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "wren", 2},
        {"2026-01-02T10:00:00+00:00", "TREES.DAT", "ash", 2},
        {"2026-01-01T11:00:00+00:00", "BIRDS.DAT", "rook", 1}},
       "2026-01-05",
       "wren rook ash"},
      {"a renamed topic's rows match nothing",
       {{"2026-01-01T10:00:00+00:00", "OLDBIRDS.DAT", "owl", 2},
        {"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "crow", 2}},
       "2026-01-05",
       "crow"},
  };
  // In the case of the most overdue, wren was due on the 2nd and is 3 days late on the 5th. Rook,
  // right once, waits 2 days and is due on the 3rd, the same day as ash, so the case also fixes
  // the order of those two.
  for (const auto& c : kCases) {
    // A new folder for each case, so that no case sees the history of the one before.
    HistoryFolder folder;
    folder.Keep(c.answers);
    MemoryOptions options;
    options.today = Day(c.today);
    options.tsv = true;
    Outcome got = folder.Run(Due, options);
    EXPECT_EQ(got.status, 0) << c.name << "\n" << got.err;
    EXPECT_EQ(Joined(got.terms, 9), c.due) << c.name << "\n" << got.out;
    // An empty list of terms would also come of a header with no rows, so the sentence itself is
    // compared; it is printed although rows were asked for.
    if (c.due.empty()) {
      EXPECT_EQ(got.out, "quillory-topic: no card is due today\n") << c.name;
    }
  }
}

// The verb only lists: the topic list and the topic must hold the same bytes after both runs as
// before them.
TEST(HistoryDue, ListedNotWritten) {
  HistoryFolder folder;
  folder.Keep({{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 2},
               {"2026-01-01T10:00:01+00:00", "BIRDS.DAT", "wren", 2},
               {"2026-01-01T10:00:02+00:00", "BIRDS.DAT", "kite", 2},
               {"2026-01-01T10:00:03+00:00", "BIRDS.DAT", "rook", 2},
               {"2026-01-01T10:00:04+00:00", "BIRDS.DAT", "crow", 2},
               {"2026-01-01T10:00:05+00:00", "BIRDS.DAT", "swan", 2},
               {"2026-01-01T10:00:06+00:00", "BIRDS.DAT", "tab\\there", 2}});
  std::string list = FileBytes("DATLOC.DAT");
  std::string birds = FileBytes("BIRDS.DAT");
  MemoryOptions options;
  options.today = Day("2026-01-02");
  // Six cards are due, so a limit of 2 must cut the text to the first two.
  options.limit = 2;
  Outcome text = folder.Run(Due, options);
  EXPECT_EQ(text.out,
            "owl  (Birds, box 1, due 2026-01-02)\n"
            "wren  (Birds, box 1, due 2026-01-02)\n");
  options.tsv = true;
  options.limit = 50;
  Outcome rows = folder.Run(Due, options);
  // The header takes 19 bytes, 0 to 18, and the first row ends at byte 41. A search from byte 28
  // starts inside that row and finds its end, so the piece compared is the header and one row.
  EXPECT_EQ(rows.out.substr(0, rows.out.find('\n', 28) + 1),
            "term\ttopic\tbox\tdue\nowl\tBirds\t1\t2026-01-02\n");
  // The term no longer in its topic is left out.
  EXPECT_EQ(Joined(rows.terms, 9), "owl wren kite rook crow swan");
  EXPECT_EQ(FileBytes("DATLOC.DAT"), list);
  EXPECT_EQ(FileBytes("BIRDS.DAT"), birds);
  // The due cards are not put into a topic file of this name.
  EXPECT_FALSE(std::filesystem::exists("DUETODAY.DAT"));
}

// Without a window each topic counts by its own last pass, so Trees, drilled on the 4th, is listed
// beside Birds of the 5th. Seven days back from the 5th take in owl's 3 tries on the 1st; one day
// is the 5th alone. Kite took 7 seconds but one try, and is not listed: a slow answer is no miss.
TEST(HistoryMissed, WindowsAndGoneTerms) {
  const std::vector<Answer> kAnswers = {
      // A pass of Birds on the 1st, and one on the 5th.
      {"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 3, 2.0},
      {"2026-01-01T10:00:10+00:00", "BIRDS.DAT", "wren", 1, 9.5},
      {"2026-01-01T10:00:20+00:00", "BIRDS.DAT", "kite", 1, 1.0},
      {"2026-01-05T10:00:00+00:00", "BIRDS.DAT", "owl", 1, 1.0},
      {"2026-01-05T10:00:10+00:00", "BIRDS.DAT", "wren", 2, 3.0},
      {"2026-01-05T10:00:20+00:00", "BIRDS.DAT", "dodo", 2, 3.0},
      {"2026-01-05T10:00:30+00:00", "BIRDS.DAT", "kite", 1, 7.0},
      {"2026-01-05T10:00:40+00:00", "BIRDS.DAT", "rook", 1, 5.0},
      // Trees once; an old name of Birds.
      {"2026-01-04T10:00:00+00:00", "TREES.DAT", "oak", 2},
      {"2026-01-04T10:00:10+00:00", "TREES.DAT", "ash", 2},
      {"2026-01-04T10:00:20+00:00", "TREES.DAT", "yew", 2},
      {"2026-01-04T10:00:30+00:00", "TREES.DAT", "fir", 2},
      {"2026-01-05T11:00:00+00:00", "BIRDSOLD.DAT", "swan", 4},
  };
  const struct {
    const char* name;
    // Tried both as the name in the list and as the file name; empty stands for every topic.
    std::vector<std::string> topics;
    std::optional<int> since;
    std::string want;  // the missed cards, in order; dodo has gone
  } kCases[] = {
      {"the last pass of Birds", {"Birds"}, std::nullopt, "wren"},
      {"the last week of Birds", {"BIRDS.DAT"}, 7, "owl wren"},
      {"the last day only", {"Birds"}, 1, "wren"},
      {"every topic's last pass", {}, std::nullopt, "wren oak ash yew fir"},
  };
  for (const auto& c : kCases) {
    HistoryFolder folder;
    folder.Keep(kAnswers);
    MemoryOptions options;
    options.topics = c.topics;
    options.sinceDays = c.since;
    // The windows count back from this day, the day of the last answers.
    options.today = Day("2026-01-05");
    options.tsv = true;
    Outcome got = folder.Run(Missed, options);
    EXPECT_EQ(got.status, 0) << c.name << got.err;
    EXPECT_EQ(Joined(got.terms, 9), c.want) << c.name << "\n" << got.out;
  }
}

// Three histories in turn go straight to ParseHistory: broken rows and their line numbers, then
// rows of another folder, then the cutting into passes.
TEST(HistoryRows, BrokenRowsOtherFoldersAndPasses) {
  HistoryFolder folder;
  folder.Keep({{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 2},
               {"2026-01-01T10:00:05+00:00", "BIRDS.DAT", "wren", 1}},
              "2026-01-01T10:00:09+00:00\tonly three\tfields\n"
              "2026-13-01T10:00:00+00:00\tx\tBIRDS.DAT\towl\t1\t1.0\n"
              "2026-01-01T10:00:10+00:00\tx\tBIRDS.DAT\towl\t0\t1.0\n"
              "2026-01-01T10:00:10+00:00\tx\tBIRDS.DAT\towl\t1\tslow\n" +
                  std::string("2026-01-01T10:00:10+00:00\t") +
                  std::filesystem::current_path().string() +
                  "\tBIRDS.DAT\tkite\t1\t1.0");  // cut short: no line end
  History history;
  std::FILE* err = std::tmpfile();
  std::string bytes = FileBytes("h.tsv");
  // Most of the broken rows name the folder "x" and are warned of all the same, so a row is
  // checked before its folder is compared. The last row has six good fields and the right folder;
  // only the missing line end gives away that it may have been cut short, perhaps within its last
  // number.
  ParseHistory(bytes, folder.here, "h.tsv", err, {}, history);
  EXPECT_EQ(TakeAll(err),
            "h.tsv:4: warning: a broken row is skipped: it does not have 6 or "
            "7 tab-separated fields\n"
            "h.tsv:5: warning: a broken row is skipped: its time is not of the "
            "form 2026-12-24T09:30:15+01:00\n"
            "h.tsv:6: warning: a broken row is skipped: its tries are not a "
            "whole number from 1 on\n"
            "h.tsv:7: warning: a broken row is skipped: its seconds are not a "
            "number of 0 or more\n"
            "h.tsv:8: warning: a broken row is skipped: it has no line end\n");
  EXPECT_EQ(history.rows, 2);
  // Another folder's rows count for nothing here.
  folder.Keep({{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 2}}, "",
              "/somewhere/else");
  bytes = FileBytes("h.tsv");
  // The same history object is filled again: 0 shows that the two rows of the first call are not
  // carried over. With no stream for warnings the call still works.
  ParseHistory(bytes, folder.here, "h.tsv", nullptr, {}, history);
  EXPECT_EQ(history.rows, 0);
  // Passes: a term again, or an hour's rest, starts the next one.
  folder.Keep({{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl", 2},
               {"2026-01-01T10:00:05+00:00", "BIRDS.DAT", "wren", 1},
               {"2026-01-01T10:01:00+00:00", "BIRDS.DAT", "owl", 1},
               {"2026-01-01T12:00:00+00:00", "BIRDS.DAT", "wren", 1},
               {"2026-01-01T12:00:05+00:00", "TREES.DAT", "oak", 1}});
  bytes = FileBytes("h.tsv");
  ParseHistory(bytes, folder.here, "h.tsv", nullptr, {}, history);
  // Owl and wren are the first pass, and owl again starts the second. Wren at 12:00 comes almost
  // two hours after that and starts the third; oak belongs to another topic and is the fourth,
  // though only five seconds later.
  EXPECT_EQ(history.passes.size(), 4u);
}

// Checks every figure of one drilled topic and one never drilled, first as text, then as rows.
TEST(HistoryStats, FiguresAtAGlance) {
  HistoryFolder folder;
  std::vector<Answer> answers;
  // Four passes of Birds: owl always right the first time, wren never, kite
  // from the third pass on and rook in the last.
  const char* days[] = {"2026-01-01", "2026-01-02", "2026-01-04", "2026-01-08"};
  const char* birds[] = {"owl", "wren", "kite", "rook"};
  // Answer holds only pointers, so the time strings need an owner that outlives `answers`. All of
  // them are made before the first pointer is taken, since a growing vector may move its strings
  // and leave earlier pointers hanging.
  static std::vector<std::string> times;
  // A static vector keeps its strings if the test is run again in the same process.
  times.clear();
  for (int pass = 0; pass < 4; ++pass) {
    for (int card = 0; card < 4; ++card) {
      times.push_back(std::string(days[pass]) + "T10:00:0" +
                      std::to_string(card) + "+00:00");
    }
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (int card = 0; card < 4; ++card) {
      // Card 1, wren, always needs 3 tries; another card is right the first time once its index is
      // no more than the pass. Right the first time are 1, 1, 2 and 3 of 4 cards, so 25, 25, 50
      // and 75 percent. Misses add up to 4 times 2 for wren, 3 for rook and 2 for kite.
      int tries = card == 1 ? 3 : card <= pass ? 1 : 2;
      answers.push_back(
          {times[pass * 4 + card].c_str(), "BIRDS.DAT", birds[card], tries});
    }
  }
  folder.Keep(answers);
  MemoryOptions options;
  options.today = Day("2026-01-09");
  Outcome text = folder.Run(Stats, options);
  // Only wren is due on the 9th: missed on the 8th, it waits one day. Rook, right on the 8th for
  // the first time, waits two days, and kite and owl wait longer.
  EXPECT_EQ(text.out,
            "Birds (BIRDS.DAT)\n"
            "  passes       4, the last on 2026-01-08\n"
            "  right first  ▃▃▅▆ 75%, rising\n"
            "  hardest      wren (8 missed), rook (3 missed), kite (2 missed)\n"
            "  due today    1 card\n"
            "Trees (TREES.DAT)\n"
            "  never drilled\n");
  options.tsv = true;
  Outcome tsv = folder.Run(Stats, options);
  // The topic never drilled keeps all eight columns, with the shares, the trend and the hardest
  // cards left empty, so that a reader can count on the position of a column.
  EXPECT_EQ(tsv.out,
            "topic\tfile\tpasses\tlast\tright_first\ttrend\thardest\tdue\n"
            "Birds\tBIRDS.DAT\t4\t2026-01-08\t25,25,50,75\trising\twren (8 "
            "missed); rook (3 missed); kite (2 missed)\t1\n"
            "Trees\tTREES.DAT\t0\tnever\t\t\t\t0\n");
}

TEST(HistoryStats, HalfAPercentRoundsUpAndTiedCardsKeepTheirOrder) {
  // One pass of 40 cards, 23 of them right the first time: 57.5%, which a
  // float holds a hair below the half. The 17 missed once each tie: the
  // first answered are the hardest shown.
  HistoryFolder folder;
  // Answer points into both, so they are filled to the end before any pointer is taken.
  static std::vector<std::string> times, terms;
  times.clear();
  terms.clear();
  for (int i = 0; i < 40; ++i) {
    char time[32];
    // Two seconds apart, 30 cards to the minute: card 29 is at 10:00:58 and card 30 at 10:01:00.
    // The gaps stay far below an hour and no term comes twice, so all 40 make one pass.
    std::snprintf(time, sizeof time, "2026-01-01T10:%02d:%02d+00:00", i / 30,
                  i % 30 * 2);
    times.push_back(time);
    // None of these terms is in BIRDS.DAT: the hardest cards and the share come from the history
    // alone, unlike the due cards.
    terms.push_back("t" + std::to_string(i));
  }
  std::vector<Answer> answers;
  for (int i = 0; i < 40; ++i) {
    // The first three of every seven are missed: 15 among cards 0 to 34, then 35 and 36. Leaving
    // out 37 makes it 17 missed and 23 right.
    answers.push_back({times[i].c_str(), "BIRDS.DAT", terms[i].c_str(),
                       i % 7 < 3 && i != 37 ? 2 : 1});
  }
  folder.Keep(answers);
  MemoryOptions options;
  options.today = Day("2026-01-02");
  options.tsv = true;
  Outcome tsv = folder.Run(Stats, options);
  // Of the 17 tied cards five are shown, and a single pass gives the trend "steady".
  EXPECT_NE(tsv.out.find("\t1\t2026-01-01\t58\tsteady\tt0 (1 missed); t1 (1 "
                         "missed); t2 (1 missed); t7 (1 missed); t8 (1 "
                         "missed)\t"),
            std::string::npos)
      << tsv.out;
  options.tsv = false;
  Outcome text = folder.Run(Stats, options);
  EXPECT_NE(text.out.find(" 58%, steady\n"), std::string::npos) << text.out;
}

TEST(HistoryStats, APassOverMidnightWasLastDrilledOnTheLaterDay) {
  HistoryFolder folder;
  // In UTC both answers fall on January 1, at 22:59:50 and 23:00:10; the expected January 2 is the
  // local day of the later row. Twenty seconds apart, they stay one pass although the date
  // changes.
  folder.Keep({{"2026-01-01T23:59:50+01:00", "BIRDS.DAT", "owl", 1},
               {"2026-01-02T00:00:10+01:00", "BIRDS.DAT", "wren", 1}});
  MemoryOptions options;
  options.today = Day("2026-01-03");
  Outcome text = folder.Run(Stats, options);
  EXPECT_NE(text.out.find("  passes       1, the last on 2026-01-02\n"),
            std::string::npos)
      << text.out;
}

TEST(HistoryStats, ControlBytesShownAndLinesCut) {
  // A term that would clear the screen, one with a tab (escaped in the
  // file) and one with a backslash; then enough of them to pass 80 columns.
  HistoryFolder folder;
  // With 1, 2 and 3 misses the cards are listed in the reverse of their order here, which puts the
  // long term last, where the cut falls.
  folder.Keep(
      {{"2026-01-01T10:00:00+00:00", "BIRDS.DAT", "owl\x1b[2J of the night", 2},
       {"2026-01-01T10:00:01+00:00", "BIRDS.DAT", "tab\\there", 3},
       {"2026-01-01T10:00:02+00:00", "BIRDS.DAT", "back\\\\slash", 4}});
  MemoryOptions options;
  options.today = Day("2026-01-02");
  Outcome text = folder.Run(Stats, options);
  // Takes the one line out of the text, so that its end, and with it the cut, is compared exactly.
  std::string hardest = text.out.substr(text.out.find("  hardest"));
  hardest = hardest.substr(0, hardest.find('\n'));
  // The line is exactly 80 columns wide with its ellipsis. The escape byte is shown as two
  // characters, and both count towards the width.
  EXPECT_EQ(hardest,
            "  hardest      back\\\\slash (3 missed), tab\\there (2 missed), "
            "owl^[[2J of the ni…");
  // Looks through the whole output, not just the line of the hardest cards.
  EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
  options.tsv = true;
  Outcome tsv = folder.Run(Stats, options);
  // Rows are neither cut nor changed for display: the escape byte stays as it is. The tab in a
  // term stays backslash and t, so it cannot split the column.
  EXPECT_NE(tsv.out.find("\tback\\\\slash (3 missed); tab\\there (2 missed); "
                         "owl\x1b[2J of the night (1 missed)\t"),
            std::string::npos)
      << tsv.out;
}

TEST(HistoryStats, SparklineAndTrend) {
  // 0 gives the lowest bar and 1 the highest; a half lies between the fourth and the fifth and
  // goes to the upper one.
  EXPECT_EQ(Sparkline({0, 0.5, 1}), "▁▅█");
  EXPECT_STREQ(Trend({0.5, 0.5, 0.9}), "rising");
  EXPECT_STREQ(Trend({0.9, 0.9, 0.5}), "falling");
  EXPECT_STREQ(Trend({0.5, 0.52}), "steady");
  // Exactly five points either way is not more than five.
  EXPECT_STREQ(Trend({10.0 / 20, 11.0 / 20}), "steady");
  EXPECT_STREQ(Trend({11.0 / 20, 10.0 / 20}), "steady");
  EXPECT_STREQ(Trend({10.0 / 20, 12.0 / 20}), "rising");
}

// Runs the verb by its command line through one life of the file: made, shown, put aside, made and
// put aside again, then gone.
TEST(HistoryVerb, OnShowOff) {
  testing_fakes::TempFolder home;
  // Sends the tool to a folder of the test's own, so that the history of whoever runs the test is
  // not touched. The other variable is cleared so that a value from the shell cannot reach the
  // tool.
  setenv("XDG_STATE_HOME", home.Path().c_str(), 1);
  unsetenv("QUILLORY_HISTORY");
  std::string path = home.Path() + "/quillory/history.tsv";
  testing_fakes::ToolRun on = testing_fakes::RunTopicTool({"history", "on"});
  EXPECT_EQ(on.status, 0);
  EXPECT_NE(on.out.find(path), std::string::npos) << on.out;
  // Turning the history on makes the file at once, with the header and no rows.
  EXPECT_EQ(FileBytes(path), kHistoryHeader);
  testing_fakes::ToolRun show =
      testing_fakes::RunTopicTool({"history", "show"});
  EXPECT_EQ(show.out, kHistoryHeader);
  // The path goes to the error stream, so that standard output holds the bytes of the file and
  // nothing else.
  EXPECT_NE(show.err.find(path), std::string::npos);
  // Off puts the rows aside, twice on one day under two names.
  std::string aside = path + "." + DayText(LocalToday());
  // The first round takes the name with the day; that name is then in use, so the second round
  // must get ".2" and leave the first file as it is.
  for (const std::string& kept : {aside, aside + ".2"}) {
    testing_fakes::ToolRun off =
        testing_fakes::RunTopicTool({"history", "off"});
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.out,
              "quillory-topic: the history is off: its rows are kept in " +
                  kept + "\n");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FileBytes(kept), kHistoryHeader);
    // Only after the first round: the second needs a file to put aside, and after it the history
    // must stay off for the check below.
    if (kept == aside) testing_fakes::RunTopicTool({"history", "on"});
  }
  // Showing a history that is off is status 1, a failure of the work; an unknown word or a limit
  // of 0 is status 2, a wrong command line.
  EXPECT_EQ(testing_fakes::RunTopicTool({"history", "show"}).status, 1);
  EXPECT_EQ(testing_fakes::RunTopicTool({"history", "maybe"}).status, 2);
  EXPECT_EQ(testing_fakes::RunTopicTool({"due", "--limit", "0"}).status, 2);
  // Later tests in this process must not be sent to this test's folder.
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace topic_tool
