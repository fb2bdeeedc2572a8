// Reading a topic of 32,767 terms (about 10 MB, CR LF, definitions of varied
// lengths, some quoted) into the term tables, beside a plain getc_unlocked
// loop over the same file in the same run, and the peak memory it takes
// above a topic of one term; the program's own load of that topic to its
// first question, whole processes on one CPU beside a getc pass over the
// file; and a UTF-8 topic of the same size (Cyrillic, Greek and Japanese
// words) beside the code page 437 one.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/temp_files.h"
#include "topic_load.h"
#include "topics/data_file.h"
#include "topics/table.h"
#include "topics/term_table.h"

namespace {

constexpr int kTerms = 32767;

struct Words {
  const char* const* words;
  std::size_t count;
  const char* start;  // the bytes before the count
  const char* term;   // each term is this and its number
};

const char* const kWords[] = {"the",  "a",     "term",  "which",  "stands",
                              "for",  "value", "of",    "memory", "screen",
                              "file", "order", "drill", "card"};
const Words kCodePage = {.words = kWords,
                         .count = std::size(kWords),
                         .start = "",
                         .term = "Term number "};

// Two bytes a letter for the Cyrillic and Greek words, three for Japanese.
const char* const kUtf8Words[] = {
    "и",    "дом",   "книга", "вода", "завтра", "θάλασσα", "ήλιος",
    "ψωμί", "φίλος", "山",    "猫",   "川",     "電車",    "ありがとう"};
const Words kUtf8 = {.words = kUtf8Words,
                     .count = std::size(kUtf8Words),
                     .start = "\xef\xbb\xbf",
                     .term = "Термин "};

// A fixed pseudo-random sequence, so every run reads the same file.
std::uint32_t NextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// Lengths in bytes, so both kinds of topic come out about the same size.
std::string Definition(std::uint32_t& state, const Words& words) {
  std::string text;
  std::size_t length = 40 + NextRandom(state) % 500;
  while (text.size() < length) {
    if (!text.empty()) text += NextRandom(state) % 9 == 0 ? ", " : " ";
    text += words.words[NextRandom(state) % words.count];
  }
  return text.find(',') == std::string::npos ? text : "\"" + text + "\"";
}

void WriteTopic(const std::string& path, int terms,
                const Words& words = kCodePage) {
  std::uint32_t state = 12345;
  std::string bytes = words.start + std::to_string(terms) + "\r\n";
  for (int i = 1; i <= terms; ++i) {
    bytes += words.term + std::to_string(i) + "\r\n" +
             Definition(state, words) + "\r\n";
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

void ReadTopic(const std::string& path) { LoadTopicFile(path); }

long GetcLoop(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  long bytes = 0;
  while (getc_unlocked(f) != EOF) ++bytes;
  std::fclose(f);
  return bytes;
}

double Seconds(void (*body)(const std::string&), const std::string& path) {
  auto start = std::chrono::steady_clock::now();
  body(path);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field))
      return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// In a fresh child: how far the resident set rises while `path` is read.
long PeakRiseKilobytes(const std::string& path) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    // Freed memory still resident would hide the rise: give it back first.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak count
    long before = StatusKilobytes("VmRSS:");
    ReadTopic(path);
    long rise = StatusKilobytes("VmHWM:") - before;
    if (write(pipeEnds[1], &rise, sizeof rise) != sizeof rise) _exit(1);
    _exit(0);
  }
  long rise = -1;
  if (read(pipeEnds[0], &rise, sizeof rise) != sizeof rise) rise = -1;
  waitpid(child, nullptr, 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  return rise;
}

void BM_ReadTopicBesideGetc(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  std::string big = folder.Path() + "/BIG.DAT";
  std::string small = folder.Path() + "/SMALL.DAT";
  WriteTopic(big, kTerms);
  WriteTopic(small, 1);
  long fileBytes = GetcLoop(big);
  double readSeconds = 0;
  double getcSeconds = 0;
  for (auto _ : state) {
    topics::termTable =
        topics::TermTable{};  // the reset's work, not the reading's
    double read = Seconds(ReadTopic, big);
    getcSeconds += Seconds(
        [](const std::string& p) { benchmark::DoNotOptimize(GetcLoop(p)); },
        big);
    readSeconds += read;
    state.SetIterationTime(read);
  }
  topics::termTable = topics::TermTable{};
  double peakAbove =
      (PeakRiseKilobytes(big) - PeakRiseKilobytes(small)) * 1024.0;
  state.SetBytesProcessed(state.iterations() * fileBytes);
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["getc_ms"] = getcSeconds * 1e3 / state.iterations();
  state.counters["read_per_getc"] = readSeconds / getcSeconds;
  state.counters["peak_above_1term_MB"] = peakAbove / 1e6;
  state.counters["peak_per_file_size"] = peakAbove / fileBytes;
}
BENCHMARK(BM_ReadTopicBesideGetc)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// Whole processes, each on the one CPU the benchmark stands on -----------

// The wall seconds of `argv` run in `folder` with `keys` on its standard
// input and its output thrown away, pinned to `cpu`.
double ProcessSeconds(const std::vector<std::string>& argv,
                      const std::string& folder, const std::string& keys,
                      int cpu) {
  int in[2];
  if (pipe(in) != 0) return -1;
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(in[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> words;
    for (const std::string& word : argv)
      words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(words[0], words.data());
    _exit(127);
  }
  close(in[0]);
  // The program reads the keys as they come; a short write ends it early,
  // which the figures would show.
  [[maybe_unused]] ssize_t written = write(in[1], keys.data(), keys.size());
  close(in[1]);
  waitpid(child, nullptr, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The program on the menu's topic A (32,767 terms) and on topic B (four):
// the difference is the load of A up to its first question, where the keys
// end and with them the program. Beside it, a getc pass over A's file, a
// program of its own. The three take turns, 21 rounds.
void BM_ProgramLoadBesideGetcPass(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  WriteTopic(folder.Path() + "/BIG.DAT", kTerms);
  WriteTopic(folder.Path() + "/SMALL.DAT", 4);
  std::ofstream(folder.Path() + "/DATLOC.DAT", std::ios::binary)
      << "2\r\nBig\r\nBIG.DAT\r\nSmall\r\nSMALL.DAT\r\n";
  int cpu = sched_getcpu();
  const std::vector<std::string> program = {QUILLORY_BINARY};
  const std::vector<std::string> getcPass = {QUILLORY_GETC_PASS, "BIG.DAT"};
  std::vector<double> big, small, getc;
  for (auto _ : state) {
    for (int round = 0; round < 21; ++round) {
      big.push_back(ProcessSeconds(program, folder.Path(), "nsa", cpu));
      small.push_back(ProcessSeconds(program, folder.Path(), "nsb", cpu));
      getc.push_back(ProcessSeconds(getcPass, folder.Path(), "", cpu));
    }
    state.SetIterationTime(Median(big) - Median(small));
  }
  double load = Median(big) - Median(small);
  state.counters["topic_a_ms"] = Median(big) * 1e3;
  state.counters["topic_b_ms"] = Median(small) * 1e3;
  state.counters["load_ms"] = load * 1e3;
  state.counters["getc_pass_ms"] = Median(getc) * 1e3;
  state.counters["load_per_getc_pass"] = load / Median(getc);
  state.counters["cpu"] = cpu;
}
BENCHMARK(BM_ProgramLoadBesideGetcPass)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The time is the UTF-8 topic's; per_cp437_topic compares it with the code
// page 437 topic read in the same iterations.
void BM_ReadUtf8TopicBesideCodePage(benchmark::State& state) {
  testing_fakes::TempFolder folder;
  std::string utf8 = folder.Path() + "/UTF8.DAT";
  std::string codePage = folder.Path() + "/CP437.DAT";
  WriteTopic(utf8, kTerms, kUtf8);
  WriteTopic(codePage, kTerms);
  double utf8Seconds = 0;
  double codePageSeconds = 0;
  for (auto _ : state) {
    topics::termTable = topics::TermTable{};
    double read = Seconds(ReadTopic, utf8);
    topics::termTable = topics::TermTable{};
    codePageSeconds += Seconds(ReadTopic, codePage);
    utf8Seconds += read;
    state.SetIterationTime(read);
  }
  topics::termTable = topics::TermTable{};
  state.counters["file_MB"] = GetcLoop(utf8) / 1e6;
  state.counters["cp437_file_MB"] = GetcLoop(codePage) / 1e6;
  state.counters["per_cp437_topic"] = utf8Seconds / codePageSeconds;
}
BENCHMARK(BM_ReadUtf8TopicBesideCodePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
