/*
 * Sleeps until absolute monotonic times; the calling thread's timer slack can be cut to 1 ns.
 */
#include "runtime/platform/Timers.h"

#include <sys/prctl.h>

#include <ctime>

namespace platform {

void preciseSleeps() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void sleepUntil(std::uint64_t wakeUs) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(wakeUs / 1'000'000);
    at.tv_nsec = static_cast<long>(wakeUs % 1'000'000 * 1000);
    // A time already past returns at once; a signal handler ends the sleep early.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

}  // namespace platform
