// The whole show, headless, under random keys, clocks and heap sizes, bounded by a
// max-ms: whatever the user types, it ends with one of its own exit codes.
//
// Input: a flags byte (bit 0: write a trace, bit 1: a heap too small for the buffer,
// bit 2: render the last picture as the monitor shows it),
// three bytes of start-up clock, two bytes of max-ms in 8 ms steps, then keys of three
// bytes each: the gap to the previous key in ms (two bytes) and which key.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "loader/Loader.h"
#include "runtime/capture/Trace.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/Machine.h"
#include "runtime/dos/ProgramExit.h"
#include "support/HeadlessMachine.h"

namespace {

constexpr std::uint64_t kMaxMsStep = 8;
constexpr std::uint32_t kTooSmallHeapBytes = 63999;

std::vector<rt::BiosKey> everyKey() {
    std::vector<rt::BiosKey> keys;
    for (const char* name : {"esc", "enter", "space", "tab", "backspace", "up", "down", "left", "right", "f1", "f2",
                             "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "break", "comma"}) {
        keys.push_back(*rt::keyByName(name));
    }
    for (char ch = 0x21; ch <= 0x7E; ++ch) {
        if (ch != ',') keys.push_back(*rt::keyByName(std::string(1, ch)));
    }
    return keys;
}

bool isShowExitCode(int code) {
    return code == rt::kExitNormal || code == rt::kExitStopped || code == rt::kExitHeapError ||
           code == rt::kExitBreak;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<rt::BiosKey> keys = everyKey();
    static const std::string tracePath = "/tmp/loader-fuzz-" + std::to_string(::getpid()) + ".trace";
    if (size < 6) return 0;

    rt::MachineConfig config;
    const bool traced = (data[0] & 1) != 0;
    if ((data[0] & 2) != 0) config.heapBytes = kTooSmallHeapBytes;
    config.startCentiseconds = static_cast<std::uint32_t>(data[1] | data[2] << 8 | data[3] << 16) % rt::kCentisecondsPerDay;
    config.maxMs = static_cast<std::uint64_t>(data[4] | data[5] << 8) * kMaxMsStep;
    std::uint64_t timeMs = 0;
    for (std::size_t i = 6; i + 3 <= size; i += 3) {
        timeMs += static_cast<std::uint64_t>(data[i] | data[i + 1] << 8);
        config.keys.push_back({timeMs, keys[data[i + 2] % keys.size()]});
    }

    testing_support::HeadlessMachine headless(std::move(config));
    rt::Trace trace;
    std::string error;
    if (traced && trace.open(tracePath, error)) headless.machine.addObserver(trace);
    const int code = headless.run(show::runLoader);
    if (trace.isOpen()) trace.exit(headless.machine.nowMs(), code);
    if ((data[0] & 4) != 0) {
        pc::Image image;
        pc::renderDisplay(headless.pc(), pc::BlinkPhase::at(headless.machine.nowUs()), image);
    }
    if (!isShowExitCode(code)) std::abort();
    return 0;
}
