#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/SampleClock.h"
#include "runtime/sound/SpscRing.h"

namespace rt {

// A register write on its way to the audio thread, stamped on the system clock.
struct TimedOplWrite {
    std::int64_t timeUs = 0;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
};

using OplWriteQueue = SpscRing<TimedOplWrite, 8192>;

// The audio thread's side of live playback: it owns the chip, takes the
// writes from the queue and applies each at the sample its time maps to, so
// a tone starts and ends where it was written, not at a block boundary.
class OplPlayback {
public:
    OplPlayback(OplWriteQueue& queue, double leadUs);

    // Fills the next block; nowUs is the moment the device asks for it.
    void render(std::int16_t* out, std::size_t count, std::int64_t nowUs);

    std::uint64_t position() const { return position_; }
    // Writes whose sample had already been rendered when they arrived; they sound at once.
    std::uint64_t lateWrites() const { return late_; }
    // A write due a sample or two before the block, held back at the last block by the
    // mapping's rounding, is on time: it sounds at the block's first sample.
    static constexpr double kLateSlackSamples = 2;
    const SampleClock& clock() const { return clock_; }

private:
    void generate(std::int16_t* out, std::size_t count);

    OplWriteQueue& queue_;
    Opl2Chip chip_;
    bool untouched_ = true;  // no register written since reset
    SampleClock clock_;
    std::uint64_t position_ = 0;
    std::uint64_t late_ = 0;
};

}  // namespace rt
