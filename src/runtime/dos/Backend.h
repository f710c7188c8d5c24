#pragma once

#include <cstdint>
#include <optional>

#include "runtime/pc/Pc.h"

namespace rt {

// What the runtime needs from the host: a clock, a way to wait, and the
// delivery of host events into the PC. The show never sees which one runs.
class Backend {
public:
    virtual ~Backend() = default;

    // Microseconds since start-up on this backend's clock.
    virtual std::uint64_t nowUs() const = 0;
    // True when the clock advances on its own (real time), false when only waits move it.
    virtual bool clockRunsByItself() const = 0;
    // Called at every runtime call: host input into the PC, presentation when due.
    // Returns the clock as it reads afterwards.
    virtual std::uint64_t service(pc::Pc& pc) = 0;
    // Returns once the clock reads at least deadlineUs.
    virtual void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) = 0;
    // A Delay of waitUs called at nowUs. A clock that runs by itself may end it on a schedule
    // of its own (making up a late wake-up); a virtual clock ends it waitUs later.
    virtual void waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) { waitUntil(pc, nowUs + waitUs); }
    // The show is waiting for a key. Blocks until one may have arrived; nextScriptedUs is
    // the time of the next scripted key, if there is one. False: no key can ever come.
    virtual bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) = 0;
    // The console's bell.
    virtual void bell() {}
};

}  // namespace rt
