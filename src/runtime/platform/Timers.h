#pragma once

#include <cstdint>

namespace platform {

// From here on the program's sleeps end when asked, not up to a timer tick (POSIX timer slack,
// Windows' 15.6 ms clock interrupt) later.
void preciseSleeps();

// Sleeps until the monotonic clock (CLOCK_MONOTONIC, in microseconds) reads wakeUs. It may end
// early (a signal on POSIX): the caller looks at the time and its stop flag again.
void sleepUntil(std::uint64_t wakeUs);

}  // namespace platform
