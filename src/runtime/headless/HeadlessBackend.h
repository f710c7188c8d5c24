#pragma once

#include <algorithm>
#include <functional>

#include "runtime/dos/Backend.h"

namespace rt {

// No window, no sound device, no real time: the clock moves only when the show
// waits, so a run is as fast as the machine and the same on every run.
class HeadlessBackend final : public Backend {
public:
    std::uint64_t nowUs() const override { return clockUs_; }
    bool clockRunsByItself() const override { return false; }
    std::uint64_t service(pc::Pc&) override { return clockUs_; }
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override { advance(pc, deadlineUs); }
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override {
        if (!nextScriptedUs) return false;
        advance(pc, *nextScriptedUs);
        return true;
    }

    // Told before the clock moves on to toUs, while the display still shows the
    // picture of the moment it leaves (a recording takes its frames from here).
    std::function<void(const pc::Pc& pc, std::uint64_t toUs)> onAdvance;

private:
    void advance(const pc::Pc& pc, std::uint64_t toUs) {
        if (toUs <= clockUs_) return;
        if (onAdvance) onAdvance(pc, toUs);
        clockUs_ = toUs;
    }

    std::uint64_t clockUs_ = 0;
};

}  // namespace rt
