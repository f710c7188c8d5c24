#pragma once

#include <string>
#include <vector>

#include "loader/globals/Globals.h"
#include "runtime/capture/OplTap.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/dos/Machine.h"

namespace testing_support {

// An emulated PC on the headless backend, installed as the machine the show's
// calls go to, with the show's variables cleared: for tests that call scenes,
// sprites or runtime services directly.
class HeadlessMachine {
public:
    explicit HeadlessMachine(rt::MachineConfig config = {}) : machine(backend, std::move(config)) {
        machine.addObserver(opl);
        rt::setMachine(&machine);
        show::clearGlobals();
        machine.startUp();
    }
    ~HeadlessMachine() { rt::setMachine(nullptr); }

    // A machine whose key script is the --keys text.
    static rt::MachineConfig withKeys(const std::string& script) {
        std::string error;
        rt::MachineConfig config;
        config.keys = *rt::parseKeyScript(script, error);
        return config;
    }

    rt::HeadlessBackend backend;
    rt::Machine machine;
    // Whatever should hear the chip's register writes.
    host::OplTap opl;
    pc::Pc& pc() { return machine.pc; }
};

}  // namespace testing_support
