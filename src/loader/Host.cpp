/*
 * Runs the show on the emulated PC, from command line to exit code. hostMain parses the options,
 * tries the output paths, opens a window or headless backend and builds the Machine on it. It then
 * connects trace, sound and video recorder, makes the machine current and calls runLoader. A
 * ProgramExit thrown by the show is caught here, so both ways out pass through the same finishing
 * of captures.
 */
#include "loader/Host.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "loader/Loader.h"
#include "runtime/HeadlessBackend.h"
#include "runtime/Machine.h"
#include "runtime/ProgramExit.h"
#include "runtime/StopSignals.h"
#include "runtime/host/Options.h"
#include "runtime/host/OutputFile.h"
#include "runtime/host/Trace.h"
#include "runtime/host/VideoRecorder.h"
#include "runtime/sound/SoundOutputs.h"
#include "runtime/window/WindowBackend.h"

namespace show {
namespace {

std::uint32_t localTimeCentiseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // At 01:02:03.45 this gives ((1 * 60 + 2) * 60 + 3) * 100 + 45 = 372345.
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                      now.tv_nsec / 10'000'000);
}

// Fails early, before the show, when a snapshot's file could not be written.
bool probeWritable(const std::string& path, std::string& error) {
    // Opening is the whole test; the trial output is given up because the real writer opens the
    // path itself.
    host::OutputFile probe;
    if (!probe.open(path, error)) return false;
    probe.discard();
    return true;
}

}  // namespace

int hostMain(int argc, const char* const* argv) {
    host::Options options;
    std::string message;
    switch (host::parseOptions(argc, argv, options, message)) {
        case host::ParseOutcome::Done: return rt::kExitNormal;
        case host::ParseOutcome::UsageError:
            std::fprintf(stderr, "loader: %s\nRun 'loader --help' for the options.\n", message.c_str());
            return rt::kExitUsage;
        case host::ParseOutcome::Run: break;
    }
    // Every capture's place is tried before anything opens, so a bad path never flashes a window.
    for (const auto& snap : options.snapshots) {
        if (!probeWritable(snap.path, message)) {
            std::fprintf(stderr, "loader: --snap: %s\n", message.c_str());
            return rt::kExitUsage;
        }
    }
    for (const auto& [option, path] : {std::pair{"--trace", &options.tracePath}, std::pair{"--wav", &options.wavPath},
                                       std::pair{"--dro", &options.droPath}}) {
        // An empty path is skipped; for the others the option's name goes into the message.
        if (!path->empty() && !probeWritable(*path, message)) {
            std::fprintf(stderr, "loader: %s: %s\n", option, message.c_str());
            return rt::kExitUsage;
        }
    }

    if (!options.recordPath.empty()) {
        // check receives this code along with message, and whatever it holds afterwards becomes
        // the exit code.
        int failure = rt::kExitUsage;
        if (!host::VideoRecorder::check(options.recordPath, message, failure)) {
            std::fprintf(stderr, "loader: --record: %s\n", message.c_str());
            return failure;
        }
    }

    // From here on SIGINT and SIGTERM only set a flag, so an interrupted show can still reach the
    // finishing of captures below.
    rt::installStopSignals();
    std::unique_ptr<rt::Backend> backend;
    // Typed views of the object that backend owns. Exactly one is non-null after the branch, and
    // the later steps test them to pick what suits that kind.
    rt::HeadlessBackend* headless = nullptr;
    rt::WindowBackend* window = nullptr;
    if (options.headless) {
        backend = std::make_unique<rt::HeadlessBackend>();
        headless = static_cast<rt::HeadlessBackend*>(backend.get());
    } else {
        auto opened = rt::createWindowBackend(options, message);
        if (!opened) {
            std::fprintf(stderr, "loader: %s\nTry 'loader --headless' to run without a display.\n", message.c_str());
            return rt::kExitHostFailure;
        }
        // The pointer is taken before the move, which leaves opened empty.
        window = opened.get();
        backend = std::move(opened);
    }

    rt::MachineConfig config;
    config.keys = options.keys;
    config.maxMs = options.maxMs;
    // A clock given in the options wins. Otherwise a headless run starts at 0, which keeps runs
    // repeatable, and a window starts at the local time of day.
    config.startCentiseconds = options.clockCentiseconds.value_or(options.headless ? 0 : localTimeCentiseconds());
    if (options.heapBytes) config.heapBytes = *options.heapBytes;
    rt::Machine machine(*backend, config);
    machine.snapshots = options.snapshots;
    // The monitor shows the PC's screen from the start, not once the sound device is open.
    if (window != nullptr) window->presentNow(machine.pc);

    host::Trace trace;
    if (!options.tracePath.empty()) {
        if (!trace.open(options.tracePath, message)) {
            std::fprintf(stderr, "loader: --trace: %s\n", message.c_str());
            return rt::kExitUsage;
        }
        machine.trace = &trace;
    }

    rt::SoundOutputs sound;
    if (!sound.open(options, message)) {
        std::fprintf(stderr, "loader: %s\n", message.c_str());
        return rt::kExitUsage;
    }
    sound.attach(machine);
    if (window != nullptr) window->setAudioControl(sound.audioControl());

    // The video recorder hears the chip from the start, so the window's record key can begin at any time.
    host::VideoRecorder recorder;
    // A headless run without --record leaves the recorder unconnected.
    if (window != nullptr || !options.recordPath.empty()) machine.oplSinks.push_back(&recorder);
    if (window != nullptr) window->setRecorder(&recorder);
    if (headless != nullptr && !options.recordPath.empty()) {
        headless->onAdvance = [&recorder](const pc::Pc& pc, std::uint64_t toUs) { recorder.advanceTo(pc, toUs); };
    }
    // Started before startUp, so the recording covers the show from its first moment.
    if (!options.recordPath.empty() && !recorder.start(options.recordPath, machine.nowUs(), message)) {
        std::fprintf(stderr, "loader: --record: %s\n", message.c_str());
        return rt::kExitHostFailure;
    }

    // The show's runtime calls, such as PortOut or Delay, name no machine, so the current one must
    // be set before startUp and runLoader.
    rt::setMachine(&machine);
    int code = rt::kExitNormal;
    try {
        machine.startUp();
        runLoader();
    } catch (const rt::ProgramExit& exit) {
        // The exception ends the show but not this function: its code is kept and the captures are
        // still completed.
        code = exit.code;
    }
    machine.takeLateSnapshots();
    // A capture that could not be completed makes a normal end a failure: nothing is lost silently.
    bool capturesComplete = sound.finish(machine.nowUs());
    // The window's record key can start a recording without --record, so the recorder's state
    // decides here and not the option.
    if (recorder.recording()) recorder.stop(machine.pc, machine.nowUs());
    // finishAll stands on the left so that it runs even after a failed sound capture; the other
    // way round, && would skip it.
    capturesComplete = recorder.finishAll() && capturesComplete;
    if (window != nullptr && options.stats) window->printStats();
    // Only a normal end is replaced: a run stopped with 255 keeps 255 even when a capture failed.
    if (!capturesComplete && code == rt::kExitNormal) code = rt::kExitHostFailure;
    if (trace.isOpen()) {
        // The trace closes last, so its exit entry carries the code as the other captures left it.
        // A failed commit can still change the returned code.
        trace.exit(machine.nowMs(), code);
        if (!trace.commit()) {
            std::fprintf(stderr, "loader: could not write %s\n", options.tracePath.c_str());
            if (code == rt::kExitNormal) code = rt::kExitHostFailure;
        }
    }
    // Cleared while machine still exists, since it is destroyed on return and the pointer would
    // dangle.
    rt::setMachine(nullptr);
    return code;
}

}  // namespace show
