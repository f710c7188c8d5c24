#pragma once

#include <cstdint>
#include <ctime>

namespace rt {

// Microseconds on the host's monotonic clock.
inline std::uint64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace rt
