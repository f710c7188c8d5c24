/*
 * Turns queued, timestamped register writes into blocks of samples, splitting each block at the
 * writes that fall inside it. The clock must observe a block before any write time is mapped to a
 * sample.
 */
#include "runtime/sound/OplPlayback.h"

#include <algorithm>
#include <cmath>

namespace rt {

OplPlayback::OplPlayback(OplWriteQueue& queue, double leadUs) : queue_(queue), clock_(kOplSampleRateHz, leadUs) {}

void OplPlayback::generate(std::int16_t* out, std::size_t count) {
    if (untouched_) {
        // A chip fresh from reset is silent until its first write: no need to run the core for that.
        std::fill(out, out + count, std::int16_t{0});
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = chip_.generateSample();
    }
    // Silent samples count too, or the clock's sample numbers would fall behind the device.
    position_ += count;
}

void OplPlayback::render(std::int16_t* out, std::size_t count, std::int64_t nowUs) {
    clock_.observe(position_, static_cast<double>(nowUs));
    const std::uint64_t start = position_;
    const std::uint64_t end = start + count;
    std::size_t done = 0;
    while (const TimedOplWrite* write = queue_.front()) {
        const double at = std::floor(clock_.sampleFor(static_cast<double>(write->timeUs)));
        // Stays queued for a later block.
        if (at >= static_cast<double>(end)) break;
        // With a block starting at 1000, a write at 1100 first generates 100 samples, then takes
        // effect.
        if (at > static_cast<double>(position_)) {
            const auto ahead = static_cast<std::size_t>(at - static_cast<double>(position_));
            generate(out + done, ahead);
            done += ahead;
        } else if (at < static_cast<double>(start) - kLateSlackSamples) {
            ++late_;
        }
        chip_.writeRegister(write->reg, write->value);
        untouched_ = false;
        queue_.pop();
    }
    generate(out + done, count - done);
}

}  // namespace rt
