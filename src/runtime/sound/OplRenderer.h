#pragma once

#include <cstdint>
#include <vector>

#include "runtime/sound/Opl2Chip.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// The exact render of a run: a register write made at time T is applied, in
// order, just before sample floor(T * 49716 / 1 s) is generated.
class OplRenderer : public OplSink {
public:
    // Renders up to the write's sample first, then applies it.
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Generates samples up to (not including) sample floor(timeUs * 49716 / 1e6).
    void renderUntil(std::uint64_t timeUs);
    // Generates samples up to (not including) sample number `sample`.
    void renderUntilSample(std::uint64_t sample);
    // Hands over and clears what was rendered so far.
    std::vector<std::int16_t> takeSamples();
    // Every sample generated since start-up, handed over or not.
    std::uint64_t samplesRendered() const { return rendered_; }

    static std::uint64_t sampleAt(std::uint64_t timeUs) {
        return timeUs * static_cast<std::uint64_t>(kOplSampleRateHz) / 1'000'000;
    }

private:
    Opl2Chip chip_;
    std::vector<std::int16_t> samples_;
    std::uint64_t rendered_ = 0;
};

}  // namespace rt
