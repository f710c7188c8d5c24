#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/globals/Globals.h"
#include "runtime/dos/Backend.h"
#include "runtime/dos/KeyScript.h"
#include "runtime/dos/Machine.h"
#include "runtime/dos/ProgramExit.h"

namespace scene_testing {

// One wait of the show: the Delay argument and the show's variables at the call.
struct Wait {
    std::uint16_t ms = 0;
    std::uint64_t atMs = 0;
    show::Globals globals;
};

// The headless clock, which also notes every wait of 1 ms or more: a scene's frames
// show up as its waits, with the variables as each frame left them.
class ProbeBackend final : public rt::Backend {
public:
    std::uint64_t nowUs() const override { return clockUs_; }
    bool clockRunsByItself() const override { return false; }
    std::uint64_t service(pc::Pc&) override { return nowUs(); }
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override {
        waits.push_back({static_cast<std::uint16_t>((deadlineUs - clockUs_) / 1000), clockUs_ / 1000, show::globals});
        if (onWait) onWait(pc, waits.back());
        clockUs_ = std::max(clockUs_, deadlineUs);
    }
    bool waitForKey(pc::Pc&, std::optional<std::uint64_t> nextScriptedUs) override {
        if (!nextScriptedUs) return false;
        clockUs_ = std::max(clockUs_, *nextScriptedUs);
        return true;
    }

    std::vector<Wait> waits;
    std::function<void(const pc::Pc&, const Wait&)> onWait;

private:
    std::uint64_t clockUs_ = 0;
};

// A machine on the probe clock, installed as current, with the show's variables cleared.
class ProbeMachine {
public:
    explicit ProbeMachine(const std::string& keys = "", std::optional<std::uint64_t> maxMs = std::nullopt)
        : machine(backend, config(keys, maxMs)) {
        rt::setMachine(&machine);
        show::clearGlobals();
        machine.startUp();
    }
    ~ProbeMachine() { rt::setMachine(nullptr); }
    ProbeMachine(const ProbeMachine&) = delete;
    ProbeMachine& operator=(const ProbeMachine&) = delete;

    // Runs a scene to its end, or until the run is stopped (max-ms, no key left); the exit code.
    template <typename Scene>
    int run(Scene scene) {
        try {
            scene();
        } catch (const rt::ProgramExit& e) {
            return e.code;
        }
        return 0;
    }

    ProbeBackend backend;
    rt::Machine machine;
    pc::Pc& pc() { return machine.pc; }
    std::vector<Wait>& waits() { return backend.waits; }

private:
    static rt::MachineConfig config(const std::string& keys, std::optional<std::uint64_t> maxMs) {
        rt::MachineConfig c;
        std::string error;
        if (!keys.empty()) c.keys = *rt::parseKeyScript(keys, error);
        c.maxMs = maxMs;
        return c;
    }
};

}  // namespace scene_testing
