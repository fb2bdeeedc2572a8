// quillory-topic export of a topic of 32,767 cards (about 7 MB in the code
// page) as a user runs it, its output to a file, beside a plain C program
// that converts the same topic to the same bytes: both whole processes,
// pinned to one processor, in turns. The figures: the medians of each, the
// median of their ratios, and the export's peak memory against the topic's
// size (an upper bound: see bench_floor::Timing).
#include <cstdint>
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "floor_run.h"
#include "testing/temp_files.h"
#include "testing/tool_run.h"

namespace {

constexpr int kCards = 32767;
constexpr int kRounds = 11;

const char* const kWords[] = {"the",   "a",     "term",  "which", "stands",
                              "for",   "value", "of",    "écran", "file",
                              "order", "drill", "naïve", "über",  "card"};

// Definitions of 60 to 340 bytes, some with commas, a few accented words.
std::string Deck() {
  std::uint32_t state = 2024;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  std::string deck;
  for (int i = 1; i <= kCards; ++i) {
    std::string definition;
    std::size_t length = 60 + next() % 280;
    while (definition.size() < length) {
      if (!definition.empty()) definition += next() % 9 == 0 ? ", " : " ";
      definition += kWords[next() % std::size(kWords)];
    }
    deck += "Term number " + std::to_string(i) + "\t" + definition + "\n";
  }
  return deck;
}

void BM_ExportBesidePlainC(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  folder.Write("deck.tsv", Deck());
  folder.Write("DATLOC.DAT", "1\r\nOther\r\nOTHER.DAT\r\n");
  testing_fakes::ToolRun made = testing_fakes::RunTopicTool(
      {"import", "deck.tsv", "--name", "Bench", "--file", "BENCH.DAT"});
  if (made.status != 0) state.SkipWithError(made.err.c_str());
  double topicMegabytes =
      static_cast<double>(testing_fakes::FileBytes("BENCH.DAT").size()) /
      (1 << 20);
  bench_floor::ProcessRun tool{
      .argv = {QUILLORY_TOPIC_BINARY, "export", "BENCH.DAT"},
      .outPath = folder.Path() + "/export.tsv"};
  std::string why;
  std::string floor = bench_floor::FloorProgram("exp_floor", why);
  bench_floor::ProcessRun plain{.argv = {floor, "BENCH.DAT"},
                                .outPath = folder.Path() + "/plain.tsv"};
  for (auto _ : state) {
    if (floor.empty()) {
      state.SetLabel(why + ": the export alone");
      bench_floor::Timing alone = bench_floor::RunPinned(tool);
      state.counters["export_ms"] = alone.seconds * 1e3;
      state.counters["peak_per_topic"] = alone.peakMegabytes / topicMegabytes;
      continue;
    }
    bench_floor::Beside beside = bench_floor::RunBeside(tool, plain, kRounds);
    if (!beside.ok) state.SkipWithError("a run failed");
    state.counters["export_ms"] = beside.toolMs;
    state.counters["plain_c_ms"] = beside.floorMs;
    state.counters["export_per_plain_c"] = beside.perFloor;
    state.counters["peak_per_topic"] =
        beside.toolPeakMegabytes / topicMegabytes;
    state.counters["forked_from_MB"] = beside.forkedFromMegabytes;
    state.counters["same_bytes"] = testing_fakes::FileBytes("export.tsv") ==
                                   testing_fakes::FileBytes("plain.tsv");
  }
  state.counters["topic_MB"] = topicMegabytes;
}

BENCHMARK(BM_ExportBesidePlainC)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
