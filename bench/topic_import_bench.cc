// Importing a deck of 32,767 cards (about 7 MB of UTF-8, tab-separated and
// as CSV) with quillory-topic, beside the program's own load of the topic it
// writes, in the same run.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topics/data_file.h"
#include "topics/table.h"
#include "topics/term_table.h"

namespace {

constexpr int kCards = 32767;

const char* const kWords[] = {
    "the",    "a",     "term", "which", "stands", "for",  "value", "of",
    "memory", "écran", "file", "order", "drill",  "card", "naïve", "über"};

std::uint32_t NextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Definitions of about 200 bytes, some with commas (quoted in the CSV).
std::string Deck(bool csv) {
  std::uint32_t state = 99;
  std::string deck;
  for (int i = 1; i <= kCards; ++i) {
    std::string definition;
    std::size_t length = 60 + NextRandom(state) % 280;
    while (definition.size() < length) {
      if (!definition.empty())
        definition += NextRandom(state) % 9 == 0 ? ", " : " ";
      definition += kWords[NextRandom(state) % std::size(kWords)];
    }
    bool quote = csv && definition.find(',') != std::string::npos;
    deck += "Term number " + std::to_string(i) + (csv ? "," : "\t") +
            (quote ? "\"" + definition + "\"" : definition) + "\n";
  }
  return deck;
}

double Seconds(const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

// The program's load of a topic, as its main loop does it.
void LoadTopic() {
  topics::DataFile file;
  topics::OpenDataFile(file, ".\\BENCH.DAT");
  std::int16_t termCount = topics::ReadIntegerField(file);
  topics::termTable.terms = topics::MakeTable<std::string>(termCount);
  topics::termTable.definitions = topics::MakeTable<std::string>(termCount);
  topics::TermOrder order = topics::MakeTable<std::int16_t>(termCount);
  topics::LoadTerms(file, termCount);
  topics::CloseDataFile(file);
}

void ImportBesideLoad(benchmark::State& state, bool csv) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  std::string source = csv ? "deck.csv" : "deck.tsv";
  std::string deck = Deck(csv);
  folder.Write(source, deck);
  double importSeconds = 0;
  double loadSeconds = 0;
  for (auto _ : state) {
    double import = Seconds([&] {
      testing_fakes::ToolRun run =
          testing_fakes::RunTopicTool({"import", source, "--name", "Bench",
                                       "--file", "BENCH.DAT", "--force"});
      if (run.status != 0) state.SkipWithError(run.err.c_str());
    });
    topics::termTable = topics::TermTable{};
    loadSeconds += Seconds(LoadTopic);
    topics::termTable = topics::TermTable{};
    importSeconds += import;
    state.SetIterationTime(import);
  }
  state.counters["deck_MB"] = deck.size() / 1e6;
  state.counters["import_ms"] = importSeconds * 1e3 / state.iterations();
  state.counters["load_ms"] = loadSeconds * 1e3 / state.iterations();
  state.counters["import_per_load"] = importSeconds / loadSeconds;
}

void BM_ImportTsvBesideLoad(benchmark::State& state) {
  ImportBesideLoad(state, false);
}
void BM_ImportCsvBesideLoad(benchmark::State& state) {
  ImportBesideLoad(state, true);
}

BENCHMARK(BM_ImportTsvBesideLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_ImportCsvBesideLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
