#pragma once

#include <algorithm>
#include <cstdint>

#include "runtime/realtime/MonotonicClock.h"

namespace rt {

// The show's time when it runs live: real time since start-up that stands still while
// the show is paused. Between two pictures the show may run ahead of it, up to the
// next frame: a Delay that ends before anything of it can be seen ends at once, and
// the show's clock reads its deadline until real time catches up. A wait the host
// woke from a little late ends at its deadline all the same: until the next wait the
// show's clock stays that much behind real time, so what the show does then (a tone
// above all) is timed as the show meant it, not by the host's wake-up.
class ShowClock {
public:
    void start() { start(monotonicUs()); }
    void start(std::uint64_t monoUs) { startAt(monoUs, 0); }
    // Real time goes on from showTimeUs at monoUs: the run before it went by on the virtual clock.
    // Unsigned arithmetic wraps, so a time later than the host's uptime still reads right.
    void startAt(std::uint64_t monoUs, std::uint64_t showTimeUs) {
        startUs_ = monoUs - showTimeUs;
        liveFromMonoUs_ = monoUs;
        liveFromShowUs_ = showTimeUs;
        pausedUs_ = 0;
        aheadUs_ = showTimeUs;
        behindUs_ = 0;
    }
    std::uint64_t startUs() const { return startUs_; }
    // Real time on the show's clock, whatever the show has run ahead to.
    std::uint64_t showUs(std::uint64_t monoUs) const { return monoUs - startUs_ - pausedUs_; }
    std::uint64_t monoOf(std::uint64_t showTimeUs) const { return showTimeUs + startUs_ + pausedUs_; }
    // The show's time of a moment on the monotonic clock as another clock reports it, in
    // fractions of a microsecond: negative before the show's time 0, and right when the run
    // began further on than the host's uptime, where the unsigned reading would wrap.
    double showTimeOf(double monoUs) const {
        return monoUs - static_cast<double>(liveFromMonoUs_) + static_cast<double>(liveFromShowUs_) -
               static_cast<double>(pausedUs_);
    }
    // The show's clock: real time, or where the show has run ahead to.
    std::uint64_t at(std::uint64_t monoUs) const { return std::max(showUs(monoUs) - behindUs_, aheadUs_); }
    std::uint64_t nowUs() const { return at(monotonicUs()); }
    // The show's clock reads at least this from now on.
    void runAheadTo(std::uint64_t showTimeUs) {
        aheadUs_ = std::max(aheadUs_, showTimeUs);
        behindUs_ = 0;
    }
    // A wait that was to end at deadlineUs ended at monoUs: the show's clock reads the deadline
    // then, up to mostUs behind real time, until the next wait ends.
    void waitEnded(std::uint64_t monoUs, std::uint64_t deadlineUs, std::uint64_t mostUs) {
        const std::uint64_t realUs = showUs(monoUs);
        behindUs_ = realUs > deadlineUs ? std::min(realUs - deadlineUs, mostUs) : 0;
    }
    // A wait without a deadline (for a key, the Pause key) ends on real time.
    void waitEnded() { behindUs_ = 0; }
    void addPause(std::uint64_t pauseUs) { pausedUs_ += pauseUs; }

private:
    std::uint64_t startUs_ = 0;   // monotonic
    std::uint64_t liveFromMonoUs_ = 0;  // where real time began, on both clocks
    std::uint64_t liveFromShowUs_ = 0;
    std::uint64_t pausedUs_ = 0;
    std::uint64_t aheadUs_ = 0;   // on the show's clock
    std::uint64_t behindUs_ = 0;  // of real time, since the last wait ended late
};

}  // namespace rt
