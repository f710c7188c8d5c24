#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/dos/Scene.h"
#include "runtime/pc/Pc.h"

namespace rt {

// What the runtime tells whoever watches a run (the trace, snapshots, every sound
// output): the one seam between the show's machine and the captures. Times are on
// the backend's clock, in microseconds since start-up.
class MachineObserver {
public:
    virtual ~MachineObserver() = default;
    // A runtime call begins, after the host's turn and the scripted keys due.
    virtual void onCall(const pc::Pc& /*pc*/, std::uint64_t /*nowUs*/) {}
    // Delay call number n, before it waits.
    virtual void onDelay(const pc::Pc& /*pc*/, std::uint64_t /*n*/, std::uint64_t /*nowUs*/, std::uint16_t /*ms*/) {}
    // BIOS set mode (after it) and cursor shape.
    virtual void onMode(std::uint64_t /*nowUs*/, std::uint8_t /*mode*/) {}
    virtual void onCursor(std::uint64_t /*nowUs*/, std::uint16_t /*shape*/) {}
    // A write to the OPL2's data port, with the register last selected.
    virtual void onOplWrite(std::uint64_t /*nowUs*/, std::uint8_t /*reg*/, std::uint8_t /*value*/) {}
    // The show enters a scene: once a scene, before its first runtime call.
    virtual void onScene(std::uint64_t /*nowUs*/, Scene /*scene*/) {}
    // A headless run stopped by the host: "max-ms" or "no-key".
    virtual void onEnd(std::uint64_t /*nowUs*/, std::string_view /*reason*/) {}
};

}  // namespace rt
