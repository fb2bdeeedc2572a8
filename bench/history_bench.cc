// quillory-topic stats and due over a history of a million rows (about
// 100 MB, ten years of heavy daily use), made in a temporary folder with the
// topics it names: the file read once, its passes, cards and boxes worked
// out, and (for due) the cards listed. Then stats as a user runs it, a whole
// process pinned to one processor, in turns with a plain C program that does
// the same grouping and prints the same figures in columns of its own, on
// that history of 1,000 cards and on one of 590,000 (18 topics of 32,767
// terms); and quillory --due to its first question over those 18 topics, in
// turns with stats on the same history.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "floor_run.h"
#include "history/history_log.h"
#include "history/history_row.h"
#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topic_tool/history_verbs.h"

namespace {

// Times two history verbs, Stats and Due, on generated data. A single fixture, built on first use
// and kept until the program ends, writes the topic list, the topic files and the history; both
// benchmarks then read those same files. RunVerb gets the fixture before its timing loop, so
// generating the data is not part of the measured time, and then runs the verb from inside the
// topics folder.
constexpr int kRows = 1'000'000;
constexpr int kTopics = 10;
constexpr int kTermsPerTopic = 100;

struct HistoryFixture {
  testing_fakes::TempFolder folder;
  std::string folderPath;
  std::string historyPath;
  std::size_t bytes = 0;

  HistoryFixture() {
    folderPath = std::filesystem::canonical(folder.Path()).string() +
                 "/a folder of topics for the benchmark";
    std::filesystem::create_directories(folderPath);
    std::string list = std::to_string(kTopics) + "\r\n";
    for (int t = 0; t < kTopics; ++t) {
      std::string file = "TOPIC" + std::to_string(t) + ".DAT";
      list += "Topic " + std::to_string(t) + "\r\n" + file + "\r\n";
      std::string topic = std::to_string(kTermsPerTopic) + "\r\n";
      for (int n = 0; n < kTermsPerTopic; ++n) {
        topic += "term number " + std::to_string(n) + ",definition " +
                 std::to_string(n) + "\r\n";
      }
      Write(folderPath + "/" + file, topic);
    }
    Write(folderPath + "/DATLOC.DAT", list);
    // Passes of one topic at a time, its terms in turn, eight hours apart,
    // with a miss now and then; the last a day ago.
    std::string rows(history::kHistoryHeader);
    rows.reserve(static_cast<std::size_t>(kRows) * 110);
    std::uint32_t random = 12345;
    std::int64_t span = (kRows / kTermsPerTopic) * (86400 / 3) + kRows * 5;
    std::int64_t second = std::time(nullptr) - 86400 - span;
    for (int row = 0; row < kRows; ++row) {
      int pass = row / kTermsPerTopic;
      int topic = pass % kTopics;
      int term = row % kTermsPerTopic;
      if (term == 0) second += 86400 / 3;
      second += 5;
      random = random * 1664525u + 1013904223u;
      int tries = (random >> 24) < 40 ? 2 + static_cast<int>(random >> 30) : 1;
      std::int64_t local = second;
      std::int64_t days = local / 86400;
      char time[64];
      std::snprintf(time, sizeof time, "%s",
                    history::DayText(static_cast<std::int32_t>(days)).c_str());
      char line[512];
      int size = std::snprintf(
          line, sizeof line,
          "%sT%02d:%02d:%02d+00:00\t%s\tTOPIC%d.DAT\tterm number "
          "%d\t%d\t%d.%d\n",
          time, static_cast<int>(local % 86400 / 3600),
          static_cast<int>(local % 3600 / 60), static_cast<int>(local % 60),
          folderPath.c_str(), topic, term, tries,
          static_cast<int>(random >> 28), static_cast<int>((random >> 4) % 10));
      rows.append(line, static_cast<std::size_t>(size));
    }
    historyPath = folder.Path() + "/history.tsv";
    Write(historyPath, rows);
    bytes = rows.size();
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
};

HistoryFixture& Fixture() {
  static HistoryFixture fixture;
  return fixture;
}

void RunVerb(benchmark::State& state,
             topic_tool::Exit (*verb)(const topic_tool::MemoryOptions&,
                                      std::FILE*, std::FILE*)) {
  HistoryFixture& fixture = Fixture();
  testing_fakes::InFolder in(fixture.folderPath);
  topic_tool::MemoryOptions options;
  options.history = fixture.historyPath;
  options.today = history::LocalToday() + 4000;
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (verb(options, sink, sink) != topic_tool::Exit::Done)
      state.SkipWithError("the verb failed");
  }
  std::fclose(sink);
  state.counters["MB"] = static_cast<double>(fixture.bytes) / 1e6;
  state.counters["rows"] = kRows;
}

void BM_HistoryStats(benchmark::State& state) {
  RunVerb(state, topic_tool::Stats);
}
void BM_HistoryDue(benchmark::State& state) { RunVerb(state, topic_tool::Due); }

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t tab; (tab = line.find('\t')) != line.npos;) {
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  return fields;
}

// The rows of stats --format tsv in the plain C program's columns: the
// file, the passes, the last day as days since 1970, the shares, the
// hardest and the cards due; a topic never drilled it does not print.
std::string InPlainColumns(std::string_view tsv) {
  std::string rows;
  std::size_t at = tsv.find('\n');
  for (std::size_t end;
       at != tsv.npos && (end = tsv.find('\n', at + 1)) != tsv.npos; at = end) {
    std::vector<std::string_view> f = Fields(tsv.substr(at + 1, end - at - 1));
    if (f.size() != 8) return "";
    if (f[2] == "0") continue;
    int y = 0, m = 0, d = 0;
    std::sscanf(std::string(f[3]).c_str(), "%d-%d-%d", &y, &m, &d);
    std::string day = std::to_string(history::DaysFromCivil(y, m, d));
    for (std::string_view field :
         {f[1], f[2], std::string_view(day), f[4], f[6], f[7]}) {
      rows.append(field).push_back('\t');
    }
    rows.back() = '\n';
  }
  return rows;
}

// Stats in `folderPath` over the history at `historyPath`, beside the plain
// C program, their outputs kept in `scratch`.
void StatsBesidePlainC(benchmark::State& state, const std::string& folderPath,
                       const std::string& historyPath,
                       const std::string& scratch) {
  testing_fakes::InFolder in(folderPath);
  bench_floor::ProcessRun tool{
      .argv = {QUILLORY_TOPIC_BINARY, "stats", "--format", "tsv"},
      .environment = {"QUILLORY_HISTORY=" + historyPath},
      .outPath = scratch + "/stats.tsv"};
  std::string why;
  std::string floor = bench_floor::FloorProgram("hist_floor", why);
  bench_floor::ProcessRun plain{.argv = {floor, "stats", historyPath,
                                         std::to_string(history::LocalToday())},
                                .outPath = scratch + "/plain.tsv"};
  double megabytes =
      static_cast<double>(std::filesystem::file_size(historyPath)) / (1 << 20);
  for (auto _ : state) {
    if (floor.empty()) {
      state.SetLabel(why + ": stats alone");
      state.counters["stats_ms"] = bench_floor::RunPinned(tool).seconds * 1e3;
      continue;
    }
    bench_floor::Beside beside = bench_floor::RunBeside(tool, plain, 11);
    if (!beside.ok) state.SkipWithError("a run failed");
    state.counters["stats_ms"] = beside.toolMs;
    state.counters["plain_c_ms"] = beside.floorMs;
    state.counters["stats_per_plain_c"] = beside.perFloor;
    state.counters["peak_per_history"] = beside.toolPeakMegabytes / megabytes;
    state.counters["forked_from_MB"] = beside.forkedFromMegabytes;
    std::string figures =
        InPlainColumns(testing_fakes::FileBytes(tool.outPath));
    state.counters["same_figures"] =
        !figures.empty() && figures == testing_fakes::FileBytes(plain.outPath);
  }
  state.counters["MB"] = megabytes * (1 << 20) / 1e6;
}

void BM_StatsBesidePlainC(benchmark::State& state) {
  HistoryFixture& fixture = Fixture();
  StatsBesidePlainC(state, fixture.folderPath, fixture.historyPath,
                    fixture.folder.Path());
}

// Eighteen topics of 32,767 terms, and a million seven-field rows of passes
// of a thousand of their cards at a time over the last three years.
struct DayFixture {
  static constexpr int kDayTopics = 18;
  static constexpr int kTerms = 32'767;
  static constexpr int kPassCards = 1'000;
  testing_fakes::TempFolder folder;
  std::string folderPath;
  std::string historyPath;
  std::string keysPath;

  DayFixture() {
    folderPath = std::filesystem::canonical(folder.Path()).string() + "/day";
    std::filesystem::create_directories(folderPath);
    std::string list = std::to_string(kDayTopics) + "\r\n";
    std::string topic = std::to_string(kTerms) + "\r\n";
    for (int n = 0; n < kTerms; ++n) {
      topic += "term number " + std::to_string(n) + ",definition " +
               std::to_string(n) + "\r\n";
    }
    for (int t = 0; t < kDayTopics; ++t) {
      std::string file = "TOPIC" + std::to_string(t) + ".DAT";
      list += "Topic " + std::to_string(t) + "\r\n" + file + "\r\n";
      HistoryFixture::Write(folderPath + "/" + file, topic);
    }
    HistoryFixture::Write(folderPath + "/DATLOC.DAT", list);
    historyPath = folder.Path() + "/history.tsv";
    HistoryFixture::Write(historyPath, Rows());
    keysPath = folder.Path() + "/keys";
    HistoryFixture::Write(keysPath, "ns");
  }

  std::string Rows() const {
    std::string rows(history::kHistoryHeader);
    rows.reserve(static_cast<std::size_t>(kRows) * 140);
    std::int64_t span = 3 * 365 * 86400;
    std::int64_t first = std::time(nullptr) - 86400 - span;
    std::uint32_t random = 12345;
    for (int row = 0; row < kRows; ++row) {
      int pass = row / kPassCards;
      int topic = pass % kDayTopics;
      int term = ((pass / kDayTopics) * kPassCards + row % kPassCards) % kTerms;
      std::int64_t second = first + span * row / kRows;
      random = random * 1664525u + 1013904223u;
      int tries = (random >> 24) < 40 ? 2 + static_cast<int>(random >> 30) : 1;
      char line[512];
      int size = std::snprintf(
          line, sizeof line,
          "%sT%02d:%02d:%02d+00:00\t%s\tTOPIC%d.DAT\tterm number "
          "%d\t%d\t%d.%d\tdefinition %d\n",
          history::DayText(static_cast<std::int32_t>(second / 86400)).c_str(),
          static_cast<int>(second % 86400 / 3600),
          static_cast<int>(second % 3600 / 60), static_cast<int>(second % 60),
          folderPath.c_str(), topic, term, tries,
          static_cast<int>(random >> 28), static_cast<int>((random >> 4) % 10),
          term);
      rows.append(line, static_cast<std::size_t>(size));
    }
    return rows;
  }
};

// quillory --due from its start to its first question (the keys end there,
// and so does the program), beside quillory-topic stats on the same history.
DayFixture& Day() {
  static DayFixture fixture;
  return fixture;
}

void BM_DueToFirstQuestionBesideStats(benchmark::State& state) {
  DayFixture& fixture = Day();
  testing_fakes::InFolder in(fixture.folderPath);
  std::string history = "QUILLORY_HISTORY=" + fixture.historyPath;
  bench_floor::ProcessRun due{
      .argv = {"/bin/sh", "-c", std::string("exec \"$0\" --due <\"$1\""),
               QUILLORY_BINARY, fixture.keysPath},
      .environment = {history}};
  bench_floor::ProcessRun stats{
      .argv = {QUILLORY_TOPIC_BINARY, "stats", "--format", "tsv"},
      .environment = {history}};
  for (auto _ : state) {
    bench_floor::Beside beside = bench_floor::RunBeside(due, stats, 11);
    if (!beside.ok) state.SkipWithError("a run failed");
    state.counters["due_ms"] = beside.toolMs;
    state.counters["stats_ms"] = beside.floorMs;
    state.counters["due_per_stats"] = beside.perFloor;
    state.counters["due_peak_MB"] = beside.toolPeakMegabytes;
  }
}

// The same on the history of 590,000 cards: most of a row's look-ups then
// wait for memory, not for the parse.
void BM_ManyCardsStatsBesidePlainC(benchmark::State& state) {
  DayFixture& fixture = Day();
  StatsBesidePlainC(state, fixture.folderPath, fixture.historyPath,
                    fixture.folder.Path());
}

BENCHMARK(BM_HistoryStats)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryDue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatsBesidePlainC)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManyCardsStatsBesidePlainC)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_DueToFirstQuestionBesideStats)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
