#pragma once

#include <cstdint>

#include "runtime/window/MonotonicClock.h"

namespace rt {

// The show's time in the window: real time since start-up that stands still while
// the show is paused.
class ShowClock {
public:
    void start() { startUs_ = monotonicUs(); }
    std::uint64_t startUs() const { return startUs_; }
    std::uint64_t showUs(std::uint64_t monoUs) const { return monoUs - startUs_ - pausedUs_; }
    std::uint64_t monoOf(std::uint64_t showTimeUs) const { return showTimeUs + startUs_ + pausedUs_; }
    std::uint64_t nowUs() const { return showUs(monotonicUs()); }
    void addPause(std::uint64_t pauseUs) { pausedUs_ += pauseUs; }

private:
    std::uint64_t startUs_ = 0;   // monotonic
    std::uint64_t pausedUs_ = 0;
};

}  // namespace rt
