#pragma once

#include <cstdint>
#include <memory>

namespace rt {

// The YM3812's own sample rate: its 3.579545 MHz clock divided by 72.
inline constexpr int kOplSampleRateHz = 49716;

// An OPL2 FM synthesiser as a clock-free device: register writes in, one
// sample out per call. The caller owns time. Not thread-safe: drive one
// instance from one thread.
class Opl2Chip {
public:
    Opl2Chip();
    ~Opl2Chip();
    Opl2Chip(Opl2Chip&&) noexcept;
    Opl2Chip& operator=(Opl2Chip&&) noexcept;

    // The state after power-on: every register zero, every envelope silent.
    void reset();
    void writeRegister(std::uint8_t reg, std::uint8_t value);
    // The next mono sample (the core's left output; left and right are equal for an OPL2 voice).
    std::int16_t generateSample();

private:
    struct Core;
    std::unique_ptr<Core> core_;
};

}  // namespace rt
