// Whole processes timed beside the plain C programs that do the same job
// (the floors kept in ../shared/floors beside the checkout, when that folder
// is there): each built once with gcc into the build folder, both pinned to
// one processor, run in turns so that the machine's moods fall on both.
#pragma once

#include <string>
#include <vector>

namespace bench_floor {

// The floor NAME built from ../shared/floors/NAME.c, or empty (with the
// reason in `why`) when that folder is not beside the checkout or gcc fails.
std::string FloorProgram(const std::string& name, std::string& why);

// One run of a process, started in the current folder with standard output
// to `outPath` and standard error thrown away.
struct ProcessRun {
  std::vector<std::string> argv;
  std::vector<std::string> environment{};  // "NAME=value", beside ours
  std::string outPath = "/dev/null";
};

// A forked child's peak memory cannot read below the anonymous memory of
// the process it was forked from (the system counts the pages the fork
// copied): the benchmark's own is given beside it, made as small as it goes
// first.
struct Timing {
  double seconds = 0;  // wall time, from the start to the end of the process
  double peakMegabytes = 0;
  double forkedFromMegabytes = 0;
  bool ok = false;  // it ran and exited 0
};

Timing RunPinned(const ProcessRun& run);

// Medians of `rounds` runs of each, in turns, and the median of their
// ratios pair by pair.
struct Beside {
  double toolMs = 0;
  double floorMs = 0;
  double perFloor = 0;
  double toolPeakMegabytes = 0;
  double forkedFromMegabytes = 0;
  bool ok = true;
};
Beside RunBeside(const ProcessRun& tool, const ProcessRun& floor, int rounds);

}  // namespace bench_floor
