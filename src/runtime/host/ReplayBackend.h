#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "runtime/dos/Backend.h"
#include "runtime/headless/HeadlessBackend.h"

namespace host {

// --start and the jumps in the window: the run up to its start point goes by on the virtual
// clock, as a headless run does and unseen; the live backend's real time takes over at the first
// wait that goes past it, so what the show does at the start point itself happens there exactly.
// The start point may be found on the way (a scene's start, once the replay enters it).
class ReplayBackend final : public rt::Backend {
public:
    // goLive: told once, as real time takes over, to set the live backend's clock to the start.
    ReplayBackend(rt::Backend& live, std::optional<std::uint64_t> startUs, std::function<void(pc::Pc&)> goLive)
        : live_(live), startUs_(startUs), goLive_(std::move(goLive)) {}

    // The start point, found by the replay; before it is, every wait goes by unseen.
    void setStart(std::uint64_t startUs) { startUs_ = startUs; }
    bool isLive() const { return isLive_; }

    std::uint64_t nowUs() const override { return isLive_ ? live_.nowUs() : replay_.nowUs(); }
    bool clockRunsByItself() const override { return isLive_; }
    std::uint64_t service(pc::Pc& pc) override { return isLive_ ? live_.service(pc) : replay_.service(pc); }
    void waitUntil(pc::Pc& pc, std::uint64_t deadlineUs) override {
        if (unseen(deadlineUs)) return replay_.waitUntil(pc, deadlineUs);
        goLiveAtStart(pc);
        live_.waitUntil(pc, deadlineUs);
    }
    void waitFor(pc::Pc& pc, std::uint64_t nowUs, std::uint64_t waitUs) override {
        if (unseen(nowUs + waitUs)) return replay_.waitFor(pc, nowUs, waitUs);
        goLiveAtStart(pc);
        live_.waitFor(pc, nowUs, waitUs);
    }
    bool waitForKey(pc::Pc& pc, std::optional<std::uint64_t> nextScriptedUs) override {
        if (!isLive_ && (!startUs_ || (nextScriptedUs && *nextScriptedUs <= *startUs_))) {
            return replay_.waitForKey(pc, nextScriptedUs);
        }
        goLiveAtStart(pc);
        return live_.waitForKey(pc, nextScriptedUs);
    }
    void bell() override {
        if (isLive_) live_.bell();
    }

private:
    bool unseen(std::uint64_t untilUs) const { return !isLive_ && (!startUs_ || untilUs <= *startUs_); }
    void goLiveAtStart(pc::Pc& pc) {
        if (isLive_) return;
        replay_.waitUntil(pc, *startUs_);
        isLive_ = true;
        goLive_(pc);
    }

    rt::Backend& live_;
    rt::HeadlessBackend replay_;
    std::optional<std::uint64_t> startUs_;
    std::function<void(pc::Pc&)> goLive_;
    bool isLive_ = false;
};

}  // namespace host
