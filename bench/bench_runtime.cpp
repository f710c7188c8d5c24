// Runtime calls per second on the headless backend.
#include <benchmark/benchmark.h>

#include "runtime/dos/Crt.h"
#include "runtime/dos/System.h"
#include "runtime/capture/Trace.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

static void BM_KeyPressed(benchmark::State& state) {
    // The loop only asks whether a key waits and never reads the one scripted at 0 ms.
    HeadlessMachine m(HeadlessMachine::withKeys("0:a"));
    for (auto _ : state) benchmark::DoNotOptimize(KeyPressed());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyPressed);

// Write takes no machine argument, so m must stay alive around the loop even though nothing names
// it.
static void BM_WriteOneCharacter(benchmark::State& state) {
    HeadlessMachine m;
    for (auto _ : state) Write('*');
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOneCharacter);

static void BM_DelayZero(benchmark::State& state) {
    HeadlessMachine m;
    for (auto _ : state) Delay(0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelayZero);

// The loop of BM_DelayZero with a trace observing; the difference between the two is the tracing's
// cost.
static void BM_DelayZeroTraced(benchmark::State& state) {
    HeadlessMachine m;
    rt::Trace trace;
    std::string error;
    // The null device discards the output, keeping disk speed out of the figure.
    trace.open("/dev/null", error);
    m.machine.addObserver(trace);
    for (auto _ : state) Delay(0);
    // trace is destroyed before m, so it is detached while both still exist.
    m.machine.removeObserver(trace);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelayZeroTraced);

static void BM_Random(benchmark::State& state) {
    HeadlessMachine m;
    for (auto _ : state) benchmark::DoNotOptimize(Random(2));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Random);
