#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// Receives what a live output plays, block by block, on the output's own thread as it plays them.
class PlayedSamples {
public:
    virtual ~PlayedSamples() = default;
    // monoUs: when the device asked for the block, on the host's monotonic clock.
    virtual void played(const std::int16_t* samples, std::size_t count, std::uint64_t monoUs) = 0;
};

}  // namespace rt
