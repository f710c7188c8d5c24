// Headless cost of the graphics scenes per frame, with and without the trace,
// and of the whole show from the warning to the end of the orbiting dots.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/Screen.h"
#include "loader/globals/Globals.h"
#include "loader/Loader.h"
#include "scenes/gameover.h"
#include "scenes/orbitdots.h"
#include "scenes/ponggame.h"
#include "scenes/snakeintro.h"
#include "runtime/capture/Trace.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

namespace {

struct SceneRun {
    const char* keys;
    void (*scene)();
    long frames;
};

void snake() {
    show::initgraphics();
    show::snakeintro();
}

void pong() {
    for (int k = 1; k <= 5; ++k) show::snake[k].x = static_cast<std::int16_t>(198 + 13 * (k - 1));
    show::ponggame();
}

void melt() { show::gameover(); }

void orbit() { show::orbitdots(); }

// Frame counts: the snake's 610, the pong's 1,919 with no key, the melt's 175 passes,
// and the orbit's 3,800 frames up to the first one of stage 7, where the key ends it.
const SceneRun kSnake{"", snake, 610};
const SceneRun kPong{"", pong, 1919};
const SceneRun kMelt{"", melt, 175};
const SceneRun kOrbit{"11239:space", orbit, 3800};

void runScene(benchmark::State& state, const SceneRun& run, bool traced) {
    for (auto _ : state) {
        HeadlessMachine m(HeadlessMachine::withKeys(run.keys));
        rt::Trace trace;
        std::string error;
        if (traced) {
            trace.open("/dev/null", error);
            m.machine.addObserver(trace);
        }
        m.run(run.scene);
        m.machine.removeObserver(trace);
        benchmark::DoNotOptimize(m.pc().graphics.bytes[0]);
    }
    state.SetItemsProcessed(state.iterations() * run.frames);
    // Seconds of CPU per frame, printed with a unit prefix (u = microseconds).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(run.frames),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void wholeShowToTheCredits(benchmark::State& state) {
    for (auto _ : state) {
        HeadlessMachine m(HeadlessMachine::withKeys("0:enter,33000:space", 33004));  // to the credits' first wait
        m.run(show::runLoader);
        benchmark::DoNotOptimize(m.pc().graphics.bytes[0]);
    }
}

}  // namespace

BENCHMARK_CAPTURE(runScene, snake, kSnake, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, snake_traced, kSnake, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, pong, kPong, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, pong_traced, kPong, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, melt, kMelt, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, melt_traced, kMelt, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, orbit, kOrbit, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(runScene, orbit_traced, kOrbit, true)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeShowToTheCredits)->Unit(benchmark::kMillisecond);
