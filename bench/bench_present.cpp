// What showing the PC's display costs: the look for changes, the conversion and
// scaling to the default window size, the upload; and how well Delay keeps time
// in the window. The window benchmarks need a display: bench/loader_bench.sh gives them
// a private Xvfb.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dos/Machine.h"
#include "runtime/pc/Pc.h"
#include "runtime/display/PictureTracker.h"
#include "runtime/display/Scaler.h"
#include "runtime/window/WindowBackend.h"

namespace {

// The default window on a 1280x1024 desktop.
constexpr int kWindowWidth = 1088;
constexpr int kWindowHeight = 816;

struct Surface {
    int pitch = kWindowWidth * 4;
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(kWindowWidth) * 4 * kWindowHeight);
};

// One window for all the benchmarks: SDL does not always find the display again after closing it.
rt::WindowBackend* sharedWindow(std::string& error) {
    static std::unique_ptr<rt::WindowBackend> window;
    static std::string openError;
    if (!window && openError.empty()) {
        if (std::getenv("DISPLAY") == nullptr) {
            openError = "needs a display (DISPLAY): run bench/loader_bench.sh";
        } else {
            window = rt::WindowBackend::open(rt::WindowOptions{}, openError);
        }
    }
    error = openError;
    return window.get();
}

void scribble(pc::Pc& pc, int frame) {
    for (std::size_t i = 0; i < 64000; ++i) pc.graphics.bytes[i] = static_cast<std::uint8_t>(i * 7 + frame);
}

// Every pixel of mode 13h changed: the tracker's conversion plus the scaling of all of it.
void BM_PresentWholeGraphicsPicture(benchmark::State& state) {
    pc::Pc pc;
    pc.setMode(pc::VideoMode::Graphics320x200);
    rt::PictureTracker tracker;
    rt::Scaler scaler;
    Surface surface;
    scaler.configure(320, 200, rt::fitFourByThree(kWindowWidth, kWindowHeight), static_cast<rt::ScalingMode>(state.range(0)),
                     false, {});
    int frame = 0;
    for (auto _ : state) {
        scribble(pc, ++frame);
        for (const rt::Rect& r : tracker.update(pc, {true, true})) {
            benchmark::DoNotOptimize(scaler.render(tracker.picture(), r, surface.pixels.data(), surface.pitch));
        }
    }
}
BENCHMARK(BM_PresentWholeGraphicsPicture)->Arg(0)->Arg(1)->Arg(2)->ArgName("sharp0_nearest1_smooth2")->Unit(benchmark::kMillisecond);

void BM_PresentWholeTextPicture(benchmark::State& state) {
    pc::Pc pc;
    rt::PictureTracker tracker;
    rt::Scaler scaler;
    Surface surface;
    scaler.configure(720, 400, rt::fitFourByThree(kWindowWidth, kWindowHeight), rt::ScalingMode::Sharp, false, {});
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < pc::TextPage::kShownBytes; i += 2) pc.text.bytes[i] = static_cast<std::uint8_t>(i + frame);
        for (const rt::Rect& r : tracker.update(pc, {true, true})) {
            benchmark::DoNotOptimize(scaler.render(tracker.picture(), r, surface.pixels.data(), surface.pitch));
        }
    }
}
BENCHMARK(BM_PresentWholeTextPicture)->Unit(benchmark::kMillisecond);

// What the warning costs while it waits: the cursor's blink, one cell.
void BM_PresentCursorBlink(benchmark::State& state) {
    pc::Pc pc;
    rt::PictureTracker tracker;
    rt::Scaler scaler;
    Surface surface;
    scaler.configure(720, 400, rt::fitFourByThree(kWindowWidth, kWindowHeight), rt::ScalingMode::Sharp, false, {});
    tracker.update(pc, {true, true});
    bool on = false;
    for (auto _ : state) {
        for (const rt::Rect& r : tracker.update(pc, {on, true})) {
            benchmark::DoNotOptimize(scaler.render(tracker.picture(), r, surface.pixels.data(), surface.pitch));
        }
        on = !on;
    }
}
BENCHMARK(BM_PresentCursorBlink)->Unit(benchmark::kMicrosecond);

// The look at a frame that did not change.
void BM_UnchangedGraphicsPicture(benchmark::State& state) {
    pc::Pc pc;
    pc.setMode(pc::VideoMode::Graphics320x200);
    rt::PictureTracker tracker;
    tracker.update(pc, {true, true});
    for (auto _ : state) benchmark::DoNotOptimize(tracker.update(pc, {true, true}).size());
}
BENCHMARK(BM_UnchangedGraphicsPicture)->Unit(benchmark::kMicrosecond);

// The same as a real present: conversion, scaling and upload to the X server.
void BM_WindowPresentWholeGraphicsPicture(benchmark::State& state) {
    std::string error;
    rt::WindowBackend* window = sharedWindow(error);
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    pc::Pc pc;
    pc.setMode(pc::VideoMode::Graphics320x200);
    window->show().presentNow(pc);
    int frame = 0;
    for (auto _ : state) {
        scribble(pc, ++frame);
        window->show().presentNow(pc);
    }
}
BENCHMARK(BM_WindowPresentWholeGraphicsPicture)->Unit(benchmark::kMillisecond);

// 200 Delay(5) in a row, against the 1,000 ms they should take; the picture
// changes completely between them, so every frame is presented during the waits.
void BM_WindowDelayAccuracy(benchmark::State& state) {
    std::string error;
    rt::WindowBackend* window = sharedWindow(error);
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    rt::Machine machine(window->show(), {});
    machine.startUp();
    machine.setVideoMode(0x13);
    double worstPercent = 0;
    double totalPercent = 0;
    int runs = 0;
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 200; ++i) {
            if (state.range(0) != 0) scribble(machine.pc, ++frame);
            machine.delay(5);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double errorPercent = std::abs(ms - 1000.0) / 10.0;
        worstPercent = std::max(worstPercent, errorPercent);
        totalPercent += errorPercent;
        ++runs;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["error_pct_mean"] = totalPercent / runs;
    state.counters["error_pct_worst"] = worstPercent;
    state.counters["drawing_held_back"] = static_cast<double>(window->show().stats().heldBack);
}
BENCHMARK(BM_WindowDelayAccuracy)->Arg(0)->Arg(1)->ArgName("drawing")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A 4x4 square that moves a little at each step and flips colour, as a dot in motion changes the screen.
void moveSquare(pc::Pc& pc, int step) {
    const int x = step * 7 % 300;
    const int y = step * 3 % 190;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) pc.graphics[static_cast<std::uint16_t>((y + row) * 320 + x + column)] ^= 0x0F;
    }
}

// The shared window with a machine in mode 13h on it; null (and the benchmark skipped) without a display.
std::unique_ptr<rt::Machine> graphicsMachineInWindow(benchmark::State& state) {
    std::string error;
    rt::WindowBackend* window = sharedWindow(error);
    if (window == nullptr) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    auto machine = std::make_unique<rt::Machine>(window->show(), rt::MachineConfig{});
    machine->startUp();
    machine->setVideoMode(0x13);
    window->show().presentNow(machine->pc);
    return machine;
}

// One small change shown in the window: the look for changes, the scaling and the upload.
void BM_WindowPresentSmallChange(benchmark::State& state) {
    const auto machine = graphicsMachineInWindow(state);
    if (!machine) return;
    std::string error;
    rt::WindowBackend* window = sharedWindow(error);
    int step = 0;
    for (auto _ : state) {
        moveSquare(machine->pc, ++step);
        window->show().presentNow(machine->pc);
    }
}
BENCHMARK(BM_WindowPresentSmallChange)->Unit(benchmark::kMicrosecond);

// The orbiting dots' pace: Delay(3) after each small change. CPU time (of the
// show's thread) per Delay, the waits, the event reads and the presents at 70 Hz
// included; that is what the window costs a show that mostly waits.
void BM_WindowSmallChangesAtShortDelays(benchmark::State& state) {
    const auto machine = graphicsMachineInWindow(state);
    if (!machine) return;
    int step = 0;
    for (auto _ : state) {
        moveSquare(machine->pc, ++step);
        machine->delay(3);
    }
}
BENCHMARK(BM_WindowSmallChangesAtShortDelays)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
