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
#include "runtime/sound/SoundOutputs.h"
#include "runtime/window/WindowBackend.h"

namespace show {
namespace {

std::uint32_t localTimeCentiseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return static_cast<std::uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100 +
                                      now.tv_nsec / 10'000'000);
}

// Fails early, before the show, when a snapshot's file could not be written.
bool probeWritable(const std::string& path, std::string& error) {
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
    for (const auto& snap : options.snapshots) {
        if (!probeWritable(snap.path, message)) {
            std::fprintf(stderr, "loader: --snap: %s\n", message.c_str());
            return rt::kExitUsage;
        }
    }

    rt::installStopSignals();
    std::unique_ptr<rt::Backend> backend;
    if (options.headless) {
        backend = std::make_unique<rt::HeadlessBackend>();
    } else {
        backend = rt::createWindowBackend(options, message);
        if (!backend) {
            std::fprintf(stderr, "loader: %s\nTry 'loader --headless' to run without a display.\n", message.c_str());
            return rt::kExitHostFailure;
        }
    }

    rt::MachineConfig config;
    config.keys = options.keys;
    config.maxMs = options.maxMs;
    config.startCentiseconds = options.clockCentiseconds.value_or(options.headless ? 0 : localTimeCentiseconds());
    if (options.heapBytes) config.heapBytes = *options.heapBytes;
    rt::Machine machine(*backend, config);
    machine.snapshots = options.snapshots;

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

    rt::setMachine(&machine);
    int code = rt::kExitNormal;
    try {
        machine.startUp();
        runLoader();
    } catch (const rt::ProgramExit& exit) {
        code = exit.code;
    }
    machine.takeLateSnapshots();
    sound.finish(machine.nowUs());
    if (trace.isOpen()) {
        trace.exit(machine.nowMs(), code);
        if (!trace.commit()) std::fprintf(stderr, "loader: could not write %s\n", options.tracePath.c_str());
    }
    rt::setMachine(nullptr);
    return code;
}

}  // namespace show
