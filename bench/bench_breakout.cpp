#include <benchmark/benchmark.h>

#include "adlib/Adlib.h"
#include "scenes/showcredits.h"
#include "scenes/textbreakout.h"
#include "support/HeadlessMachine.h"

namespace {

// Headless breakout frames: the hit tests, the console writes, the 20 ms wait and the 14
// silencing writes with their 574 status reads, on the credits screen.
void BM_HeadlessBreakoutFrames(benchmark::State& state) {
    testing_support::HeadlessMachine headless;
    show::InitAdlibModule();
    show::showcredits();
    show::w = 40;
    show::x = 42;
    show::y = 23;
    show::a = -1;
    show::b = 1;
    for (auto _ : state) show::breakoutframe();
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Each frame is 20 ms of show time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.020, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessBreakoutFrames);

}  // namespace
