#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <type_traits>
#include <vector>

#include "adlib/Adlib.h"
#include "runtime/capture/PlayedWav.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/AudioOutput.h"
#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/OplRenderer.h"
#include "support/HeadlessMachine.h"
#include "support/InstalledOplCore.h"
#include "support/WavFile.h"

namespace {

// The breakout's voice on channel 0, keyed on: the chip with one sounding note.
template <class Chip>
void setUpVoice(Chip& chip) {
    constexpr std::uint8_t kVoice[][2] = {{0x01, 0x20}, {0x20, 0x41}, {0x40, 0x10}, {0x60, 0xF0}, {0x80, 0x77},
                                          {0x23, 0x41}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x77}, {0xBD, 0x10},
                                          {0xA0, 0x41}, {0xB0, 0x2E}};
    for (const auto& [reg, value] : kVoice) chip.writeRegister(reg, value);
}

// One second of audio from a core, one sample at a time as every renderer draws it: the program's
// (rt::Opl2Chip, built at -O3 from Debian's adplug source when that was fetched) and Debian's
// libadplug, in the same run on the same machine.
template <class Chip>
void BM_SynthesiseOneSecond(benchmark::State& state) {
    Chip chip;
    if constexpr (std::is_same_v<Chip, testing_support::InstalledOplCore>) {
        if (!chip.error().empty()) {
            state.SkipWithError(chip.error().c_str());
            return;
        }
    }
    setUpVoice(chip);
    std::vector<std::int16_t> out(rt::kOplSampleRateHz);
    for (auto _ : state) {
        for (auto& sample : out) sample = chip.generateSample();
        benchmark::DoNotOptimize(out.data());
    }
    // Real-time ratio: seconds of audio per second of CPU.
    state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthesiseOneSecond<rt::Opl2Chip>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SynthesiseOneSecond<testing_support::InstalledOplCore>)->Unit(benchmark::kMillisecond);

// The breakout's sound of one frame through the exact renderer: AdlNoSound, a tone, 20 ms of samples.
void BM_RenderBreakoutFrameSound(benchmark::State& state) {
    testing_support::HeadlessMachine headless;
    rt::OplRenderer renderer;
    headless.opl.sinks.push_back(&renderer);
    std::uint64_t frame = 0;
    for (auto _ : state) {
        show::ADLSound(50 * 42);
        headless.machine.delay(20);
        show::AdlNoSound();
        renderer.renderUntil(headless.machine.nowUs());
        benchmark::DoNotOptimize(renderer.takeSamples());
        ++frame;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBreakoutFrameSound)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// Live playback against real time, through SDL's disk (0), dummy (1) or pulseaudio (2) audio driver,
// the last for a sound server such as one with a null sink (PULSE_SERVER=...): short tones
// written at known moments, their onsets found in what was played. Reports how far each onset lies
// from a straight line through its neighbours (the placement jitter) and the mean latency from
// write to sample. With range(2) = 1 the device runs for 7 s before the first tone; with 0 it is
// held still until the first tone, as the window holds it until the show's first write. With
// range(3) = 1 each tone is written up to a frame early at its exact moment on the show's clock,
// as the window's show runs ahead between two pictures; with 0 it is written when it is due.
void BM_LiveToneJitter(benchmark::State& state) {
    std::string dirName = (std::filesystem::temp_directory_path() / "loader-bench-XXXXXX").string();
    if (mkdtemp(dirName.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir(dirName);
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() { if (!std::getenv("KEEPDIR")) std::filesystem::remove_all(dir); }
    } cleanup{dir};
    constexpr std::array<const char*, 3> kDrivers{"disk", "dummy", "pulseaudio"};
    setenv("SDL_AUDIODRIVER", kDrivers.at(static_cast<std::size_t>(state.range(1))), 1);
    const bool runFirst = state.range(2) != 0;
    const bool ahead = state.range(3) != 0;
    setenv("SDL_DISKAUDIOFILE", (dir / "device.raw").c_str(), 1);
    std::string warning;
    rt::ShowClock clock;
    clock.start();
    auto audio = rt::AudioOutput::open(clock, warning);
    if (!audio) {
        state.SkipWithError(warning.c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now() - std::chrono::microseconds(clock.nowUs());
    const auto nowUs = [&clock] { return clock.nowUs(); };
    std::string error;
    rt::PlayedWav played;
    // A sustained voice with the fastest release, so that each tone ends in silence before the next.
    constexpr std::uint8_t kVoice[][2] = {{0x01, 0x20}, {0x20, 0x21}, {0x40, 0x3F}, {0x60, 0xF0}, {0x80, 0x0F},
                                          {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x0F}};
    const int firstToneMs = runFirst ? 7000 : 300;
    if (runFirst) {
        played.start(*audio, (dir / "played.wav").string(), rt::monotonicUs(), error);
        for (const auto& [reg, value] : kVoice) audio->oplWrite(nowUs(), reg, value);
    }
    std::vector<std::uint64_t> onsetsUs;
    for (auto _ : state) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(firstToneMs));
        if (!runFirst) {
            // The capture lets the device go just before the voice and the first tone are written.
            played.start(*audio, (dir / "played.wav").string(), rt::monotonicUs(), error);
            for (const auto& [reg, value] : kVoice) audio->oplWrite(nowUs(), reg, value);
        }
        for (int tone = 0; tone < state.range(0); ++tone) {
            const auto dueMs = std::chrono::milliseconds(firstToneMs + 40 * tone);
            // Up to a frame early, in a pattern that does not repeat with the tones.
            const auto earlyUs = std::chrono::microseconds(ahead ? tone * 7919 % 14'000 : 0);
            std::this_thread::sleep_until(start + dueMs - earlyUs);
            const std::uint64_t at =
                ahead ? static_cast<std::uint64_t>(std::chrono::microseconds(dueMs).count()) : nowUs();
            audio->oplWrite(at, 0xA0, 0x41);
            audio->oplWrite(at, 0xB0, 0x2E);
            onsetsUs.push_back(at);
            std::this_thread::sleep_until(start + dueMs + std::chrono::milliseconds(10) - earlyUs);
            audio->oplWrite(ahead ? at + 10'000 : nowUs(), 0xB0, 0x0E);
        }
    }
    audio->drain(500);
    played.stop(rt::monotonicUs(), error);
    const double late = static_cast<double>(audio->lateWrites());
    const double leadMs = audio->latencyMs();
    audio.reset();

    std::ifstream in((dir / "played.wav").string(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const testing_support::WavFile wav = testing_support::parseWav(bytes);
    std::vector<double> onsetSamples;
    for (const std::size_t onset : testing_support::toneOnsets(wav.samples)) onsetSamples.push_back(static_cast<double>(onset));
    if (onsetSamples.size() != onsetsUs.size()) {
        int peak = 0;
        for (const std::int16_t s : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        state.SkipWithError(("peak " + std::to_string(peak) + " in " + std::to_string(bytes.size()) + " bytes, " + error + ": found " + std::to_string(onsetSamples.size()) + " onsets for " +
                             std::to_string(onsetsUs.size()) + " tones").c_str());
        return;
    }
    // Against write times, each onset is compared with a straight line through its neighbours (two
    // seconds either side): the irregularity of the tone spacing that one hears. Slow changes of the
    // device's pace (SDL's disk driver runs a few percent slow, by how long its sleeps take) drop out.
    // The first and last tones take the nearest 100 instead: the first ones are those a device that
    // has just started places.
    constexpr std::size_t kNeighbours = 50;
    const std::size_t count = onsetsUs.size();
    if (count < 2 * kNeighbours + 1) {
        state.SkipWithError("too few tones");
        return;
    }
    double worst = 0, sum2 = 0, slopeSum = 0, worstFirst = 0;
    std::size_t fitted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t low = std::min(std::max(i, kNeighbours) - kNeighbours, count - 2 * kNeighbours - 1);
        double n = 0, st = 0, ss = 0, stt = 0, sts = 0;
        for (std::size_t k = low; k <= low + 2 * kNeighbours; ++k) {
            if (k == i) continue;
            const double t = static_cast<double>(onsetsUs[k]) - static_cast<double>(onsetsUs[i]);
            n += 1, st += t, ss += onsetSamples[k], stt += t * t, sts += t * onsetSamples[k];
        }
        const double slope = (n * sts - st * ss) / (n * stt - st * st);
        const double offset = (ss - slope * st) / n;
        const double residualUs = (onsetSamples[i] - offset) / slope;
        worst = std::max(worst, std::fabs(residualUs));
        if (i < 25) worstFirst = std::max(worstFirst, std::fabs(residualUs));
        sum2 += residualUs * residualUs;
        slopeSum += slope;
        ++fitted;
    }
    state.counters["jitter_rms_us"] = std::sqrt(sum2 / static_cast<double>(fitted));
    state.counters["jitter_max_us"] = worst;
    state.counters["first_second_max_us"] = worstFirst;
    state.counters["device_pace_ppm"] = (slopeSum / static_cast<double>(fitted) * 1e6 / rt::kOplSampleRateHz - 1) * 1e6;
    state.counters["lead_ms"] = leadMs;
    state.counters["late_writes"] = late;
}
BENCHMARK(BM_LiveToneJitter)
    ->ArgNames({"tones", "driver", "run_first", "ahead"})
    ->Args({500, 0, 1, 0})
    ->Args({500, 1, 1, 0})
    ->Args({500, 1, 0, 0})
    ->Args({500, 1, 0, 1})
    ->Args({500, 2, 1, 0})
    ->Args({500, 2, 1, 1})
    ->Args({500, 2, 0, 0})
    ->Args({500, 2, 0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
