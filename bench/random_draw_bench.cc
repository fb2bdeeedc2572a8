// The cost of one random draw, which the question screen makes in a loop
// until it finds an unused definition, and of the clock reading behind it.
#include <benchmark/benchmark.h>

#include "console/clock.h"
#include "review/random_draw.h"
#include "sound/speaker.h"
#include "terminal/machine_clock.h"
#include "testing/fake_console.h"

namespace {

void BM_RandomBetweenOnTheMachineClock(benchmark::State& state) {
  testing_fakes::FakeConsole fake;
  fake.console.clock = &terminal::SystemClock();
  for (auto _ : state) benchmark::DoNotOptimize(review::RandomBetween(1, 1000));
}
BENCHMARK(BM_RandomBetweenOnTheMachineClock);

void BM_RandomBetweenOnAFixedClock(benchmark::State& state) {
  testing_fakes::FakeConsole fake;
  fake.clock.time = {9, 30, 15, 55};
  for (auto _ : state) benchmark::DoNotOptimize(review::RandomBetween(1, 1000));
}
BENCHMARK(BM_RandomBetweenOnAFixedClock);

void BM_ReadClockOnTheMachineClock(benchmark::State& state) {
  testing_fakes::FakeConsole fake;
  fake.console.clock = &terminal::SystemClock();
  for (auto _ : state) benchmark::DoNotOptimize(console::ReadClock());
}
BENCHMARK(BM_ReadClockOnTheMachineClock);

// The program's side of a tone: checks, the wait worked out on the schedule
// (instant on the fake clock) and the queueing, in silence.
void BM_PlayToneScheduling(benchmark::State& state) {
  testing_fakes::FakeConsole fake;
  sound::Speaker speaker(fake.clock, sound::MakeSilentSink());
  fake.console.speaker = &speaker;
  for (auto _ : state) console::PlayTone(200, 1);
  fake.console.speaker = nullptr;
}
BENCHMARK(BM_PlayToneScheduling);

}  // namespace
