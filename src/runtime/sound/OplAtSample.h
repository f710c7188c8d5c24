#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "runtime/sound/Opl2Chip.h"

namespace rt {

// The chip playing register writes each at its own sample: it runs up to a write's sample,
// takes the write, and goes on, so that a tone starts and ends where it was written, not at the
// edge of an audio block. A write whose sample has already gone by sounds at once.
class OplAtSample {
public:
    // A write due a sample or two before the block, held back at the last block by the mapping's
    // rounding, is on time: it sounds at the block's first sample.
    static constexpr double kLateSlackSamples = 2;

    // The next sample to generate.
    std::uint64_t position() const { return position_; }
    // The output's clock says the next sample is this one (an output that began before the chip).
    void moveTo(std::uint64_t position) { position_ = position; }
    std::uint64_t lateWrites() const { return late_; }
    // The chip as at power-on, silent until its next write; the position goes on.
    void restart() {
        chip_.reset();
        untouched_ = true;
    }

    // Fills out with count samples. Writes is what the writes come from, in order:
    //   bool next(double& sample): whether there is one, and its sample;
    //   void apply(Opl2Chip& chip): writes the one next() gave and moves on;
    //   void late(double sample, std::uint64_t position): it comes too late, sounding at position.
    template <class Writes>
    void render(std::int16_t* out, std::size_t count, Writes& writes) {
        const std::uint64_t start = position_;
        const std::uint64_t end = start + count;
        std::size_t done = 0;
        double sample = 0;
        while (writes.next(sample)) {
            const double at = std::floor(sample);
            if (at >= static_cast<double>(end)) break;
            if (at > static_cast<double>(position_)) {
                const auto ahead = static_cast<std::size_t>(at - static_cast<double>(position_));
                generate(out + done, ahead);
                done += ahead;
            } else if (at < static_cast<double>(start) - kLateSlackSamples) {
                ++late_;
                writes.late(at, position_);
            }
            writes.apply(chip_);
            untouched_ = false;
        }
        generate(out + done, count - done);
    }

private:
    void generate(std::int16_t* out, std::size_t count) {
        if (untouched_) {
            // A chip fresh from reset is silent until its first write: no need to run the core for that.
            std::fill(out, out + count, std::int16_t{0});
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = chip_.generateSample();
        }
        position_ += count;
    }

    Opl2Chip chip_;
    bool untouched_ = true;  // no register written since reset
    std::uint64_t position_ = 0;
    std::uint64_t late_ = 0;
};

}  // namespace rt
