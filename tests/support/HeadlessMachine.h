#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "loader/globals/Globals.h"
#include "runtime/capture/OplTap.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/Machine.h"
#include "runtime/dos/MachineObserver.h"
#include "runtime/dos/RunShow.h"
#include "runtime/headless/HeadlessBackend.h"

namespace testing_support {

// One wait of the show: the Delay argument and the show's variables at the call.
struct Wait {
    std::uint16_t ms = 0;
    std::uint64_t atMs = 0;
    show::Globals globals;
};

// Hears every Delay that waits (1 ms or more): a scene's frames show up as its waits,
// with the variables as each frame left them.
class WaitLog final : public rt::MachineObserver {
public:
    void onDelay(const pc::Pc& pc, std::uint64_t, std::uint64_t nowUs, std::uint16_t ms) override {
        if (ms == 0) return;
        const Wait wait{ms, nowUs / 1000, show::globals};
        if (onWait) onWait(pc, wait);
        if (keep) waits.push_back(wait);
    }

    // Told at each wait, before the clock moves on, while the display shows the frame.
    std::function<void(const pc::Pc&, const Wait&)> onWait;
    // Off unless asked for: a long run makes a long list.
    bool keep = false;
    std::vector<Wait> waits;
};

enum class NoteWaits { No, Yes };

// An emulated PC on the headless backend, installed as the machine the show's
// calls go to, with the show's variables cleared: for tests, benchmarks and the
// fuzzer that call scenes, sprites or runtime services directly.
class HeadlessMachine {
public:
    explicit HeadlessMachine(rt::MachineConfig config = {}, NoteWaits noteWaits = NoteWaits::No)
        : machine(backend, std::move(config)) {
        waitLog.keep = noteWaits == NoteWaits::Yes;
        machine.addObserver(opl);
        machine.addObserver(waitLog);
        rt::setMachine(&machine);
        show::clearGlobals();
        machine.startUp();
    }
    ~HeadlessMachine() { rt::setMachine(nullptr); }
    HeadlessMachine(const HeadlessMachine&) = delete;
    HeadlessMachine& operator=(const HeadlessMachine&) = delete;

    // A machine whose key script is the --keys text (empty: no keys), stopped as --max-ms stops a run.
    static rt::MachineConfig withKeys(const std::string& script, std::optional<std::uint64_t> maxMs = std::nullopt) {
        rt::MachineConfig config;
        config.maxMs = maxMs;
        if (script.empty()) return config;
        std::string error;
        const auto keys = rt::parseKeyScript(script, error);
        if (!keys) throw std::invalid_argument("key script '" + script + "': " + error);
        config.keys = *keys;
        return config;
    }

    // Runs show code to its end, or until the run is stopped (max-ms, no key left); the exit code.
    int run(const std::function<void()>& program) { return rt::runShow(machine, program); }

    rt::HeadlessBackend backend;
    rt::Machine machine;
    // Whatever should hear the chip's register writes.
    rt::OplTap opl;
    WaitLog waitLog;
    pc::Pc& pc() { return machine.pc; }
    // The waits so far, when the machine was made to note them.
    std::vector<Wait>& waits() { return waitLog.waits; }
};

}  // namespace testing_support
