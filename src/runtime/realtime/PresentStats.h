#pragma once

#include <cstdint>

namespace rt {

// What the window measured about its own presentation (--stats).
struct PresentStats {
    std::uint64_t firstFrameUs = 0;  // from program start to the first picture shown
    std::uint64_t presents = 0;      // pictures shown (a changed picture, at most one a frame)
    std::uint64_t heldBack = 0;      // times drawing stopped so that a Delay ended on time
};

}  // namespace rt
