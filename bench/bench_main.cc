// The one main of the benchmark program; each bench/*.cc registers its own.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
