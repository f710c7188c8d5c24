#include "runtime/realtime/DelaySchedule.h"

#include <algorithm>

namespace rt {

void DelaySchedule::setUnseen(bool unseen) {
    unseen_ = unseen;
    if (unseen) catchingUp_ = true;
}

std::uint64_t DelaySchedule::deadline(std::uint64_t nowUs, std::uint64_t waitUs) {
    // The schedule is where the Delays would have ended with no latency at all.
    if (catchingUp_ && scheduleUs_ && !unseen_ && nowUs <= *scheduleUs_) catchingUp_ = false;
    if (!scheduleUs_ || (!catchingUp_ && nowUs > *scheduleUs_ + kForgivenStallUs)) scheduleUs_ = nowUs;
    *scheduleUs_ += waitUs;
    if (catchingUp_) return *scheduleUs_;
    const std::uint64_t shortestEndUs = nowUs + waitUs - std::min(waitUs, kCatchUpPerDelayUs);
    return std::max(*scheduleUs_, shortestEndUs);
}

}  // namespace rt
