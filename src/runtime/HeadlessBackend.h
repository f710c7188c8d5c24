#pragma once

#include <algorithm>

#include "runtime/Backend.h"

namespace rt {

// No window, no sound device, no real time: the clock moves only when the show
// waits, so a run is as fast as the machine and the same on every run.
class HeadlessBackend final : public Backend {
public:
    std::uint64_t nowUs() const override { return clockUs_; }
    bool clockRunsByItself() const override { return false; }
    void service(pc::Pc&) override {}
    void waitUntil(pc::Pc&, std::uint64_t deadlineUs) override { clockUs_ = std::max(clockUs_, deadlineUs); }
    bool waitForKey(pc::Pc&, std::optional<std::uint64_t> nextScriptedUs) override {
        if (!nextScriptedUs) return false;
        clockUs_ = std::max(clockUs_, *nextScriptedUs);
        return true;
    }

private:
    std::uint64_t clockUs_ = 0;
};

}  // namespace rt
