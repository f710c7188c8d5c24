#include "runtime/sound/SampleClock.h"

#include <algorithm>
#include <cmath>

namespace rt {
namespace {

// The first blocks come in a burst while the device fills its buffers: follow them directly.
constexpr std::uint64_t kWarmUpBlocks = 8;
// Phase gain once settled: a time constant of about 2,000 blocks (10 s at 5 ms blocks).
constexpr double kSettledPhaseGain = 1.0 / 2000;
// Rate gain for a critically damped loop at the settled phase gain.
constexpr double kRateGain = kSettledPhaseGain * kSettledPhaseGain / 2;
// An error this large is not drift but a stall or a device restart.
constexpr double kReanchorErrorUs = 40'000;
// The rate estimate stays within what a sound card's crystal can be off.
constexpr double kMaxRateError = 0.002;

}  // namespace

SampleClock::SampleClock(double nominalRateHz, double leadUs)
    : nominalPeriodUs_(1e6 / nominalRateHz), leadUs_(leadUs), periodUs_(nominalPeriodUs_) {}

void SampleClock::anchor(std::uint64_t first, double targetUs) {
    anchorSample_ = static_cast<double>(first);
    anchorUs_ = targetUs;
}

void SampleClock::observe(std::uint64_t first, double nowUs) {
    const double targetUs = nowUs - leadUs_;
    const std::uint64_t count = observations_++;
    if (count < kWarmUpBlocks) {
        anchor(first, targetUs);
        lastFirst_ = first;
        return;
    }
    const double errorUs = targetUs - timeOf(static_cast<double>(first));
    if (std::fabs(errorUs) > kReanchorErrorUs) {
        anchor(first, targetUs);
        ++reanchors_;
        lastFirst_ = first;
        return;
    }
    // Averages the early reports, then settles on the slow gain.
    const double phaseGain = std::max(kSettledPhaseGain, 1.0 / static_cast<double>(count - kWarmUpBlocks + 2));
    anchorUs_ = timeOf(static_cast<double>(first)) + phaseGain * errorUs;
    anchorSample_ = static_cast<double>(first);
    const double blockSamples = static_cast<double>(first - lastFirst_);
    if (blockSamples > 0) {
        periodUs_ += kRateGain * errorUs / blockSamples;
        periodUs_ = std::clamp(periodUs_, nominalPeriodUs_ * (1 - kMaxRateError), nominalPeriodUs_ * (1 + kMaxRateError));
    }
    lastFirst_ = first;
}

double SampleClock::sampleFor(double timeUs) const { return anchorSample_ + (timeUs - anchorUs_) / periodUs_; }

double SampleClock::timeOf(double sample) const { return anchorUs_ + (sample - anchorSample_) * periodUs_; }

double SampleClock::rateErrorPpm() const { return (nominalPeriodUs_ / periodUs_ - 1) * 1e6; }

}  // namespace rt
