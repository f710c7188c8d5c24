// What a start point costs: the rehearsal that runs the show unseen on the virtual clock up
// to a scene, as --start and --scenes do before anything opens, and the window replays.
#include <benchmark/benchmark.h>

#include <string>

#include "loader/Loader.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/host/Rehearsal.h"

namespace {

void replayTo(benchmark::State& state, rt::Scene scene) {
    std::string error;
    rt::MachineConfig config;
    config.keys = *rt::parseKeyScript("0:enter,33000:space,40000:a", error);
    config.reach = scene;
    const std::optional<host::StartPoint> target = host::StartPoint{scene, 0};
    for (auto _ : state) {
        const host::Rehearsal rehearsal = host::rehearse(config, show::runLoader, target);
        if (!rehearsal.reachedUs) state.SkipWithError("the rehearsal did not get there");
        benchmark::DoNotOptimize(rehearsal.reachedUs);
    }
}

}  // namespace

BENCHMARK_CAPTURE(replayTo, snake, rt::Scene::Snake)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayTo, pong, rt::Scene::Pong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayTo, gameover, rt::Scene::Gameover)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayTo, orbit, rt::Scene::Orbit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayTo, credits, rt::Scene::Credits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replayTo, breakout, rt::Scene::Breakout)->Unit(benchmark::kMillisecond);
