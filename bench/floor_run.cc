// Forked children pinned to the processor this one runs on, their time and
// peak memory from the system's own accounting of them.
#include "floor_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Builds a C comparison program with gcc and times whole processes against it. RunBeside calls
// RunPinned for the tool and then the floor in each round, and reduces the collected figures to
// medians. RunPinned does the forking, pinning and waiting for one process, and reports failure
// through `ok` rather than by throwing.
extern char** environ;

namespace bench_floor {
namespace {

std::string BuildFolder() {
  return std::filesystem::path(QUILLORY_TOPIC_BINARY).parent_path().string();
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

// The pointers borrow the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The closing null is how exec and spawn find the end.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The anonymous memory of this process, in megabytes.
double AnonymousMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is in kB, and stod skips the blanks before it and stops at the unit: 2048 kB gives
    // 2.
    if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024;
  }
  return 0;
}

}  // namespace

std::string FloorProgram(const std::string& name, std::string& why) {
  std::filesystem::path source = std::filesystem::path(QUILLORY_SOURCE_DIR) /
                                 ".." / "shared" / "floors" / (name + ".c");
  std::error_code failed;
  if (!std::filesystem::exists(source, failed)) {
    why = "no C floor beside the checkout (../shared/floors/" + name + ".c)";
    return "";
  }
  std::string program = BuildFolder() + "/floors/" + name;
  // An error here is not checked by itself; gcc then cannot write its output and the build below
  // fails.
  std::filesystem::create_directories(BuildFolder() + "/floors", failed);
  std::vector<std::string> words = {"gcc",   "-O2",           "-o",
                                    program, source.string(), "-lpthread"};
  std::vector<char*> argv = Pointers(words);
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, "gcc", nullptr, nullptr, argv.data(), environ) !=
          0 ||
      waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    why = "gcc could not build the C floor " + name;
    return "";
  }
  return program;
}

Timing RunPinned(const ProcessRun& run) {
  std::vector<std::string> words = run.argv;
  std::vector<char*> argv = Pointers(words);
  std::vector<std::string> variables = run.environment;
  // The run's own variables go in first, so a lookup that takes the first match prefers them to
  // inherited ones.
  for (char** v = environ; *v != nullptr; ++v) variables.push_back(*v);
  std::vector<char*> envp = Pointers(variables);
  int processor = sched_getcpu();
  // Hands free heap pages back before the reading and the fork, to lower the floor under the
  // child's peak.
  malloc_trim(0);
  double forkedFrom = AnonymousMegabytes();
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor < 0 ? 0 : processor, &one);
    sched_setaffinity(0, sizeof one, &one);
    int out = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0)
      _exit(126);
    // Returns only on failure; _exit then leaves without flushing stdio buffers copied from the
    // parent, and 127 makes `ok` false.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this child alone. Without the check on `child`, a failed fork's -1
  // would mean waiting for any child.
  bool reaped = child > 0 && wait4(child, &status, 0, &usage) == child;
  auto end = std::chrono::steady_clock::now();
  return {.seconds = std::chrono::duration<double>(end - start).count(),
          .peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024,
          .forkedFromMegabytes = forkedFrom,
          .ok = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

Beside RunBeside(const ProcessRun& tool, const ProcessRun& floor, int rounds) {
  std::vector<double> toolSeconds, floorSeconds, ratios, peaks;
  Beside beside;
  for (int round = 0; round < rounds; ++round) {
    Timing a = RunPinned(tool);
    Timing b = RunPinned(floor);
    // One failed run clears `ok` for good, though its figures still enter the medians.
    beside.ok = beside.ok && a.ok && b.ok;
    toolSeconds.push_back(a.seconds);
    floorSeconds.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
    peaks.push_back(a.peakMegabytes);
    beside.forkedFromMegabytes = a.forkedFromMegabytes;
  }
  beside.toolMs = Median(toolSeconds) * 1e3;
  beside.floorMs = Median(floorSeconds) * 1e3;
  beside.perFloor = Median(ratios);
  beside.toolPeakMegabytes = Median(peaks);
  return beside;
}

}  // namespace bench_floor
