// Importing a deck of 32,767 cards (about 7 MB of UTF-8, tab-separated and
// as CSV) with quillory-topic, beside the program's own load of the topic it
// writes, in the same run. Each import is a new topic added to a topic list
// of one, as a user's is: the topic file and the list both written, flushed
// to the disk and renamed. Besides the time it takes, the CPU time of each
// (the process's, in the program and in the system) shows how much of the
// import's time is its own work and how much is spent waiting for the disk.
// Import, check and export are also measured beside plain C programs that
// do the same work with the same output, on one CPU, taking turns, each
// with its peak memory beside the size of the file it reads.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "testing/tool_run.h"
#include "topic_load.h"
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

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

struct Spent {
  double seconds = 0;
  double cpuSeconds = 0;     // in the program and in the system
  double systemSeconds = 0;  // in the system alone
};

Spent Measure(const std::function<void()>& body) {
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  auto start = std::chrono::steady_clock::now();
  body();
  auto end = std::chrono::steady_clock::now();
  getrusage(RUSAGE_SELF, &after);
  double system = Seconds(after.ru_stime) - Seconds(before.ru_stime);
  return {
      .seconds = std::chrono::duration<double>(end - start).count(),
      .cpuSeconds = Seconds(after.ru_utime) - Seconds(before.ru_utime) + system,
      .systemSeconds = system};
}

constexpr const char* kList = "1\r\nOther\r\nOTHER.DAT\r\n";

// The program's load of a topic, as its main loop does it.
void LoadTopic() { LoadTopicFile(".\\BENCH.DAT"); }

void ImportBesideLoad(benchmark::State& state, bool csv) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  std::string source = csv ? "deck.csv" : "deck.tsv";
  std::string deck = Deck(csv);
  folder.Write(source, deck);
  Spent import, load;
  for (auto _ : state) {
    // The topic of the last round goes, outside the time measured.
    unlink("BENCH.DAT");
    folder.Write("DATLOC.DAT", kList);
    Spent once = Measure([&] {
      testing_fakes::ToolRun run = testing_fakes::RunTopicTool(
          {"import", source, "--name", "Bench", "--file", "BENCH.DAT"});
      if (run.status != 0) state.SkipWithError(run.err.c_str());
    });
    topics::termTable = topics::TermTable{};
    Spent loaded = Measure(LoadTopic);
    topics::termTable = topics::TermTable{};
    import.seconds += once.seconds;
    import.cpuSeconds += once.cpuSeconds;
    import.systemSeconds += once.systemSeconds;
    load.seconds += loaded.seconds;
    load.cpuSeconds += loaded.cpuSeconds;
    load.systemSeconds += loaded.systemSeconds;
    state.SetIterationTime(once.seconds);
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["deck_MB"] = deck.size() / 1e6;
  state.counters["import_ms"] = import.seconds * 1e3 / rounds;
  state.counters["load_ms"] = load.seconds * 1e3 / rounds;
  state.counters["import_per_load"] = import.seconds / load.seconds;
  state.counters["import_cpu_ms"] = import.cpuSeconds * 1e3 / rounds;
  state.counters["load_cpu_ms"] = load.cpuSeconds * 1e3 / rounds;
  state.counters["cpu_per_load"] = import.cpuSeconds / load.cpuSeconds;
  state.counters["import_system_ms"] = import.systemSeconds * 1e3 / rounds;
  state.counters["load_system_ms"] = load.systemSeconds * 1e3 / rounds;
}

// The whole quillory-topic process on `words`, its output thrown away.
double ProcessSeconds(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  std::string binary = QUILLORY_TOPIC_BINARY;
  argv.push_back(binary.data());
  std::vector<std::string> copies = words;
  for (std::string& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = 0;
  if (posix_spawn(&child, binary.c_str(), &actions, nullptr, argv.data(),
                  environ) == 0)
    waitpid(child, &status, 0);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(end - start).count();
}

// Checking the topic an import wrote: every field read as the program reads
// it, every rule, every question screen laid out; beside the program's load.
// process_per_load is the whole process of `quillory-topic check`, as a
// user runs it, beside the load.
void BM_CheckBesideLoad(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  folder.Write("deck.tsv", Deck(false));
  folder.Write("DATLOC.DAT", kList);
  testing_fakes::ToolRun made = testing_fakes::RunTopicTool(
      {"import", "deck.tsv", "--name", "Bench", "--file", "BENCH.DAT"});
  if (made.status != 0) state.SkipWithError(made.err.c_str());
  Spent check, load;
  double processSeconds = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    Spent once = Measure([&] {
      testing_fakes::ToolRun run =
          testing_fakes::RunTopicTool({"check", "BENCH.DAT"});
      lines = static_cast<std::size_t>(
          std::count(run.out.begin(), run.out.end(), '\n'));
    });
    Spent loaded = Measure(LoadTopic);
    topics::termTable = topics::TermTable{};
    processSeconds += ProcessSeconds({"check", "BENCH.DAT"});
    check.seconds += once.seconds;
    check.cpuSeconds += once.cpuSeconds;
    load.seconds += loaded.seconds;
    load.cpuSeconds += loaded.cpuSeconds;
    state.SetIterationTime(once.seconds);
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["check_ms"] = check.seconds * 1e3 / rounds;
  state.counters["load_ms"] = load.seconds * 1e3 / rounds;
  state.counters["check_per_load"] = check.seconds / load.seconds;
  state.counters["cpu_per_load"] = check.cpuSeconds / load.cpuSeconds;
  state.counters["lines_out"] = static_cast<double>(lines);
  state.counters["process_ms"] = processSeconds * 1e3 / rounds;
  state.counters["process_per_load"] = processSeconds / load.seconds;
}

// The least any import could take: a process that writes the two files the
// import writes, each to the side, flushed and renamed, and flushes the
// folder. Forked from this one, so that it does not even load a program.
double PlainWrite(const std::string& topic, const std::string& list) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    auto write = [](const char* temporary, const char* target,
                    const std::string& bytes) {
      int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      bool ok = fd >= 0 &&
                ::write(fd, bytes.data(), bytes.size()) ==
                    static_cast<ssize_t>(bytes.size()) &&
                fsync(fd) == 0 && close(fd) == 0 &&
                rename(temporary, target) == 0;
      if (!ok) _exit(1);
    };
    write(".plain.topic", "BENCH.DAT", topic);
    write(".plain.list", "DATLOC.DAT", list);
    int folder = open(".", O_RDONLY | O_DIRECTORY);
    _exit(folder >= 0 && fsync(folder) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

// The whole quillory-topic process, started as a user's shell starts it.
double ImportProcess(const std::string& source) {
  const char* argv[] = {"quillory-topic", "import", source.c_str(), "--name",
                        "Bench",          "--file", "BENCH.DAT",    nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawn(&child, QUILLORY_TOPIC_BINARY, &actions, nullptr,
                            const_cast<char* const*>(argv), environ);
  int status = 0;
  if (spawned == 0) waitpid(child, &status, 0);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

// The import as a process beside the plain write of the same two files,
// taking turns so that the disk's moods fall on both alike.
void BM_ImportProcessBesidePlainWrite(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  std::string deck = Deck(false);
  folder.Write("deck.tsv", deck);
  folder.Write("DATLOC.DAT", kList);
  if (ImportProcess("deck.tsv") < 0) state.SkipWithError("the import failed");
  const std::string topic = testing_fakes::FileBytes("BENCH.DAT");
  const std::string list = testing_fakes::FileBytes("DATLOC.DAT");
  double import = 0, plain = 0;
  for (auto _ : state) {
    unlink("BENCH.DAT");
    folder.Write("DATLOC.DAT", kList);
    double once = ImportProcess("deck.tsv");
    double written = PlainWrite(topic, list);
    if (once < 0 || written < 0) state.SkipWithError("a round failed");
    import += once;
    plain += written;
    state.SetIterationTime(once);
  }
  double rounds = static_cast<double>(state.iterations());
  state.counters["topic_MB"] = topic.size() / 1e6;
  state.counters["import_ms"] = import * 1e3 / rounds;
  state.counters["plain_write_ms"] = plain * 1e3 / rounds;
  state.counters["import_per_plain"] = import / plain;
}

// The C programs that do an import's and a check's work, with the same
// output, kept beside the checkout; built here, once, into `into`. Empty
// with the reason where they cannot be.
std::string BuildCPrograms(const std::string& into) {
  std::string from = std::string(QUILLORY_SOURCE_DIR) + "/../shared/floors";
  if (!std::filesystem::is_directory(from))
    return "no " + from +
           " beside the checkout: the C programs to compare "
           "with are not here, so this figure is left out";
  for (const char* name : {"floor1m", "chk", "exp_floor"}) {
    std::string command = "gcc -O2 -o '" + into + "/" + name + "' '" + from +
                          "/" + name + ".c' -lpthread";
    if (std::system(command.c_str()) != 0)
      return "gcc could not build " + from + "/" + name + ".c";
  }
  return "";
}

// One whole process, run in `folder` with its output thrown away: its time
// and its CPU time (in the program and in the system).
struct ProcessRun {
  double seconds = -1;
  double cpuSeconds = 0;
};

ProcessRun RunIn(const std::string& folder, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int status = 0;
  rusage used{};
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) ==
          0 &&
      wait4(child, &status, 0, &used) == child && WIFEXITED(status) &&
      WEXITSTATUS(status) <= 1) {
    auto end = std::chrono::steady_clock::now();
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.cpuSeconds = Seconds(used.ru_utime) + Seconds(used.ru_stime);
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// The peak memory of the process in MB, or 0 where it cannot be told. A
// child of this large process starts with its pages counted, so it is
// measured by /usr/bin/time, a small one, as its own child.
double PeakMB(const std::string& folder, std::vector<std::string> words) {
  if (access("/usr/bin/time", X_OK) != 0) return 0;
  std::string told = folder + "/.peak";
  words.insert(words.begin(), {"/usr/bin/time", "-f", "%M", "-o", told});
  if (RunIn(folder, words).seconds < 0) return 0;
  std::string kilobytes = testing_fakes::FileBytes(told);
  unlink(told.c_str());
  return std::atof(kilobytes.c_str()) / 1024;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Two commands, each with the folder it runs in and its words.
struct Side {
  std::string folder;
  std::vector<std::string> words;
};

// The two in turn, 11 times each, on the one CPU this runs on; `between`
// readies the folders outside the time measured. The medians of our
// times, CPU times and peaks, and their ratios to the C program's: the
// ratio of the medians, and the median, least and most of the ratios
// taken run by run. The peaks are the whole process's, beside the size of
// the file it reads.
void Alternate(benchmark::State& state, const Side& ours, const Side& c,
               const std::function<void()>& between, double fileMB) {
  cpu_set_t before, one;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  std::vector<double> seconds[2], cpu[2], ratios;
  for (auto _ : state) {
    for (int round = 0; round < 11; ++round) {
      for (int k = 0; k < 2; ++k) {
        between();
        const Side& side = k == 0 ? ours : c;
        ProcessRun run = RunIn(side.folder, side.words);
        if (run.seconds < 0) state.SkipWithError("a run failed");
        seconds[k].push_back(run.seconds);
        cpu[k].push_back(run.cpuSeconds);
      }
      ratios.push_back(seconds[0].back() / seconds[1].back());
    }
    state.SetIterationTime(Median(seconds[0]));
  }
  sched_setaffinity(0, sizeof before, &before);
  if (ratios.empty()) return;
  state.counters["ms"] = Median(seconds[0]) * 1e3;
  state.counters["C_ms"] = Median(seconds[1]) * 1e3;
  state.counters["per_C"] = Median(seconds[0]) / Median(seconds[1]);
  state.counters["per_C_run_by_run"] = Median(ratios);
  state.counters["per_C_least"] =
      *std::min_element(ratios.begin(), ratios.end());
  state.counters["per_C_most"] =
      *std::max_element(ratios.begin(), ratios.end());
  state.counters["cpu_per_C"] = Median(cpu[0]) / Median(cpu[1]);
  between();
  double peak = PeakMB(ours.folder, ours.words);
  between();
  double cPeak = PeakMB(c.folder, c.words);
  state.counters["file_MB"] = fileMB;
  state.counters["peak_MB"] = peak;
  state.counters["C_peak_MB"] = cPeak;
  state.counters["peak_per_file"] = peak / fileMB;
}

double FileMB(const std::string& path) {
  return static_cast<double>(std::filesystem::file_size(path)) / 1048576;
}

// quillory-topic import beside a C import of the same deck into the same two
// files (code page 437, CR LF, quoted where needed; flushed and renamed),
// each in an empty folder of its own; pinned to one CPU.
void BM_ImportBesideCImport(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  std::string root = folder.Path();
  std::string failed = BuildCPrograms(root);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  folder.Write("deck.tsv", Deck(false));
  std::filesystem::create_directory(root + "/ours");
  std::filesystem::create_directory(root + "/c");
  auto empty = [&] {
    for (const char* side : {"/ours", "/c"}) {
      std::error_code ignored;
      for (const auto& entry :
           std::filesystem::directory_iterator(root + side, ignored))
        std::filesystem::remove(entry.path(), ignored);
    }
  };
  std::string deck = root + "/deck.tsv";
  Alternate(state,
            {root + "/ours",
             {QUILLORY_TOPIC_BINARY, "import", deck, "--name", "Bench",
              "--file", "BENCH.DAT"}},
            {root + "/c", {root + "/floor1m", deck, "BENCH.DAT"}}, empty,
            FileMB(deck));
}

// quillory-topic check of the topic that import writes beside a C check
// that gives the same report; pinned to one CPU.
void BM_CheckBesideCCheck(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  std::string root = folder.Path();
  std::string failed = BuildCPrograms(root);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  folder.Write("deck.tsv", Deck(false));
  testing_fakes::ToolRun made = testing_fakes::RunTopicTool(
      {"import", "deck.tsv", "--name", "Bench", "--file", "BENCH.DAT"});
  if (made.status != 0) state.SkipWithError(made.err.c_str());
  std::string topic = root + "/BENCH.DAT";
  Alternate(
      state, {root, {QUILLORY_TOPIC_BINARY, "check", topic}},
      {root, {root + "/chk", topic}}, [] {}, FileMB(topic));
}

// quillory-topic export of that topic beside a C export that gives the same
// bytes, both to /dev/null; pinned to one CPU.
void BM_ExportBesideCExport(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  testing_fakes::InFolder in(folder.Path());
  std::string root = folder.Path();
  std::string failed = BuildCPrograms(root);
  if (!failed.empty()) {
    state.SkipWithError(failed.c_str());
    return;
  }
  folder.Write("deck.tsv", Deck(false));
  testing_fakes::ToolRun made = testing_fakes::RunTopicTool(
      {"import", "deck.tsv", "--name", "Bench", "--file", "BENCH.DAT"});
  if (made.status != 0) state.SkipWithError(made.err.c_str());
  // Named as the program names a topic file, in the folder it is in.
  Alternate(
      state, {root, {QUILLORY_TOPIC_BINARY, "export", "BENCH.DAT"}},
      {root, {root + "/exp_floor", "BENCH.DAT"}}, [] {},
      FileMB(root + "/BENCH.DAT"));
}

void BM_ImportTsvBesideLoad(benchmark::State& state) {
  ImportBesideLoad(state, false);
}
void BM_ImportCsvBesideLoad(benchmark::State& state) {
  ImportBesideLoad(state, true);
}

BENCHMARK(BM_ImportProcessBesidePlainWrite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK(BM_ImportBesideCImport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CheckBesideCCheck)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ExportBesideCExport)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ImportTsvBesideLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_CheckBesideLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(BM_ImportCsvBesideLoad)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
