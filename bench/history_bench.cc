// quillory-topic stats and due over a history of a million rows (about
// 100 MB, ten years of heavy daily use), made in a temporary folder with the
// topics it names: the file read once, its passes, cards and boxes worked
// out, and (for due) the topic written and listed. Then stats as a user
// runs it, a whole process pinned to one processor, in turns with a plain C
// program that does the same grouping.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "floor_run.h"
#include "history/history_log.h"
#include "testing/temp_files.h"
#include "topic_tool/history_verbs.h"

namespace {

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
             int (*verb)(const topic_tool::MemoryOptions&, std::FILE*,
                         std::FILE*)) {
  HistoryFixture& fixture = Fixture();
  testing_fakes::InFolder in(fixture.folderPath);
  topic_tool::MemoryOptions options;
  options.history = fixture.historyPath;
  options.today = history::LocalToday() + 4000;
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    int status = verb(options, sink, sink);
    if (status != 0) state.SkipWithError("the verb failed");
  }
  std::fclose(sink);
  state.counters["MB"] = static_cast<double>(fixture.bytes) / 1e6;
  state.counters["rows"] = kRows;
}

void BM_HistoryStats(benchmark::State& state) {
  RunVerb(state, topic_tool::Stats);
}
void BM_HistoryDue(benchmark::State& state) { RunVerb(state, topic_tool::Due); }

void BM_StatsBesidePlainC(benchmark::State& state) {
  HistoryFixture& fixture = Fixture();
  testing_fakes::InFolder in(fixture.folderPath);
  bench_floor::ProcessRun tool{
      .argv = {QUILLORY_TOPIC_BINARY, "stats", "--format", "tsv"},
      .environment = {"QUILLORY_HISTORY=" + fixture.historyPath}};
  std::string why;
  std::string floor = bench_floor::FloorProgram("hist_floor", why);
  bench_floor::ProcessRun plain{
      .argv = {floor, "stats", fixture.historyPath,
               std::to_string(history::LocalToday())}};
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
  }
  state.counters["MB"] = static_cast<double>(fixture.bytes) / 1e6;
}

BENCHMARK(BM_HistoryStats)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistoryDue)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StatsBesidePlainC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
