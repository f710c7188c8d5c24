#pragma once

#include <cstdint>
#include <optional>

#include "runtime/pc/Timing.h"

namespace rt {

// When a Delay ends on a clock that runs by itself. It ends on the schedule the Delays before it
// set, not its length after it was called: the gap is the host's wake-up and presentation latency
// (the show's own work between two waits takes microseconds), so waits add up without drift even
// on a busy machine. A Delay that starts late is shortened by at most one VGA frame to make it
// up, so the show never rushes; after a stall longer than kForgivenStallUs (a suspended process,
// a dragged window, a wait for a key) the schedule starts again from where the show is. A host
// that held the show back while nobody could see it (a page behind another tab) has it catch up
// at once instead, so that it is where its clock says when it is seen again.
class DelaySchedule {
public:
    static constexpr std::uint64_t kCatchUpPerDelayUs = pc::kFrameUs;
    static constexpr std::uint64_t kForgivenStallUs = 100'000;

    // A Delay of waitUs called at nowUs on the show's clock: when it ends.
    std::uint64_t deadline(std::uint64_t nowUs, std::uint64_t waitUs);
    // Unseen: lateness is made up whole, however long, until the show is on its schedule again.
    void setUnseen(bool unseen);
    // The show's clock starts again: the next Delay begins a schedule of its own.
    void restart() {
        scheduleUs_.reset();
        catchingUp_ = false;
    }

private:
    std::optional<std::uint64_t> scheduleUs_;
    bool unseen_ = false;
    bool catchingUp_ = false;
};

}  // namespace rt
