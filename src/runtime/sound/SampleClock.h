#pragma once

#include <cstdint>

namespace rt {

// Maps the sound device's sample positions to the system clock. Each audio
// block reports when it was asked for. Over the first seconds the mapping is
// a line fitted through all the reports so far, which measures the device's
// rate; from then on it follows the reports through a slow phase-and-rate
// loop, so callback jitter does not move the tones while the drift between
// the two clocks (tens of ppm) is tracked. A lasting step of a few milliseconds
// in the reports is taken as a change of latency, and given back slowly.
class SampleClock {
public:
    // leadUs: how long before the moment a block is asked for its first sample's writes were made.
    SampleClock(double nominalRateHz, double leadUs);

    // The block that starts at sample `first` is being asked for at nowUs.
    void observe(std::uint64_t first, double nowUs);
    // The (fractional) sample at which a write made at timeUs takes effect.
    double sampleFor(double timeUs) const;
    // When a write that takes effect at this sample was made.
    double timeOf(double sample) const;

    // The device's sample rate as estimated so far, relative to nominal, in ppm.
    double rateErrorPpm() const;
    // Times the mapping was set afresh because it was far off (start-up, a stall).
    std::uint64_t reanchors() const { return reanchors_; }
    bool anchored() const { return observations_ > 0; }

private:
    void anchor(std::uint64_t first, double targetUs);
    void measureRate(std::uint64_t first, double nowUs);

    double nominalPeriodUs_;
    double leadUs_;
    double periodUs_;
    double anchorSample_ = 0;
    double anchorUs_ = 0;
    std::uint64_t lastFirst_ = 0;
    double lastNowUs_ = 0;
    std::uint64_t observations_ = 0;
    std::uint64_t reanchors_ = 0;
    std::uint64_t blocksSinceAnchor_ = 0;
    // A lasting step in the reports, taken as latency; the run of reports that may be one.
    double stepUs_ = 0;
    double stepSumUs_ = 0;
    std::uint64_t stepReports_ = 0;
    // The start-up measurement of the device's rate: a line through (sample, time) reports.
    std::uint64_t baselineFirst_ = 0;
    double baselineUs_ = 0;
    double meanX_ = 0, meanY_ = 0, coXX_ = 0, coXY_ = 0;
    std::uint64_t baselineCount_ = 0;
};

}  // namespace rt
