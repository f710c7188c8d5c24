#include "runtime/sound/SampleClock.h"

#include <algorithm>
#include <cmath>

namespace rt {
namespace {

// The first blocks may come in a burst while the device fills its buffers: within this many, a
// block asked for sooner than half its length after the one before starts the line afresh.
constexpr std::uint64_t kWarmUpBlocks = 8;
// Then the device's rate is measured over this many blocks (about 5 s) before the loop takes over:
// some devices (and SDL's disk driver) run a few percent off, far more than the loop could pull in.
constexpr std::uint64_t kRateBaselineBlocks = 1000;
// Phase gain once settled: a time constant of about 2,000 blocks (10 s at 5 ms blocks).
constexpr double kSettledPhaseGain = 1.0 / 2000;
// Rate gain for a critically damped loop at the settled phase gain.
constexpr double kRateGain = kSettledPhaseGain * kSettledPhaseGain / 2;
// An error this large is not drift but a stall or a device restart.
constexpr double kReanchorErrorUs = 40'000;
// The rate estimate stays within what a working device can be off; SDL's disk driver,
// paced by sleeps, runs up to about 10% slow.
constexpr double kMaxRateError = 0.15;
// An output whose reports all move by some milliseconds at once and stay there (a browser's
// output clock that skips ahead, a device that changed its buffering) has a new latency, not a
// new rate: a loop pulling it in would tilt the mapping by hundreds of ppm for half a minute, so
// that tones drift off the show's clock. So many reports in a row off by more than this, on one
// side, are taken as such a step.
constexpr double kStepErrorUs = 4'000;
constexpr std::uint64_t kStepReports = 8;
// The latency a step left is given back this slowly, far below what an ear or a capture notices.
constexpr double kStepReturnPerUs = 20e-6;

}  // namespace

SampleClock::SampleClock(double nominalRateHz, double leadUs)
    : nominalPeriodUs_(1e6 / nominalRateHz), leadUs_(leadUs), periodUs_(nominalPeriodUs_) {}

void SampleClock::anchor(std::uint64_t first, double targetUs) {
    anchorSample_ = static_cast<double>(first);
    anchorUs_ = targetUs;
    blocksSinceAnchor_ = 0;
}

void SampleClock::measureRate(std::uint64_t first, double nowUs) {
    // A running least-squares line through the reports since the warm-up, kept centred so the
    // sums stay exact over hours of samples.
    const double x = static_cast<double>(first - baselineFirst_);
    const double y = nowUs - baselineUs_;
    ++baselineCount_;
    const double n = static_cast<double>(baselineCount_);
    const double dx = x - meanX_;
    meanX_ += dx / n;
    meanY_ += (y - meanY_) / n;
    coXX_ += dx * (x - meanX_);
    coXY_ += dx * (y - meanY_);
    if (coXX_ <= 0) return;
    const double slope = coXY_ / coXX_;
    if (!std::isfinite(slope)) return;
    // The mapping is the line itself from the first reports on, so a device that runs off its
    // nominal rate is followed at once and the tones do not jump when the measurement ends.
    periodUs_ = std::clamp(slope, nominalPeriodUs_ * (1 - kMaxRateError), nominalPeriodUs_ * (1 + kMaxRateError));
    anchorSample_ = static_cast<double>(first);
    anchorUs_ = baselineUs_ + meanY_ + periodUs_ * (x - meanX_) - leadUs_;
}

void SampleClock::observe(std::uint64_t first, double nowUs) {
    const double targetUs = nowUs - leadUs_;
    const std::uint64_t count = observations_++;
    const double sinceLastUs = nowUs - lastNowUs_;
    const double blockSamples = static_cast<double>(first - lastFirst_);
    const bool burst = count > 0 && sinceLastUs < 0.5 * nominalPeriodUs_ * blockSamples;
    // A sound server's stream can stand still for a second or two as it starts: a line measured
    // across that would be off for a long time after. Before the loop takes over it starts afresh.
    const bool stalled = count > 0 && count < kWarmUpBlocks + kRateBaselineBlocks &&
                         sinceLastUs > nominalPeriodUs_ * (1 + kMaxRateError) * blockSamples + kReanchorErrorUs;
    lastNowUs_ = nowUs;
    if (stalled) {
        observations_ = 1;
        ++reanchors_;
    }
    if (count == 0 || (count < kWarmUpBlocks && burst) || stalled) {
        anchor(first, targetUs);
        lastFirst_ = first;
        baselineFirst_ = first;
        baselineUs_ = nowUs;
        baselineCount_ = 0;
        meanX_ = meanY_ = coXX_ = coXY_ = 0;
        measureRate(first, nowUs);
        return;
    }
    if (count < kWarmUpBlocks + kRateBaselineBlocks) {
        measureRate(first, nowUs);
        lastFirst_ = first;
        // The loop that follows starts from the line, already averaged over the baseline.
        blocksSinceAnchor_ = baselineCount_;
        return;
    }
    const double offUs = targetUs - timeOf(static_cast<double>(first));
    if (std::fabs(offUs) > kReanchorErrorUs) {
        anchor(first, targetUs);
        ++reanchors_;
        stepUs_ = 0;
        stepReports_ = 0;
        lastFirst_ = first;
        return;
    }
    const double returned = std::min(std::fabs(stepUs_), kStepReturnPerUs * std::max(sinceLastUs, 0.0));
    stepUs_ -= std::copysign(returned, stepUs_);
    const double stepErrorUs = offUs - stepUs_;
    if (std::fabs(stepErrorUs) > kStepErrorUs && (stepReports_ == 0 || (stepErrorUs > 0) == (stepSumUs_ > 0))) {
        stepSumUs_ = stepReports_ == 0 ? stepErrorUs : stepSumUs_ + stepErrorUs;
        if (++stepReports_ == kStepReports) {
            // A step that would leave writes less than half the lead before their samples is not
            // taken, or they could come late: the loop pulls it in.
            const double stepUs = stepUs_ + stepSumUs_ / static_cast<double>(kStepReports);
            if (stepUs > -0.5 * leadUs_) stepUs_ = stepUs;
            stepReports_ = 0;
        }
    } else {
        stepReports_ = 0;
    }
    const double errorUs = offUs - stepUs_;
    // Averages the first reports after an anchor, then settles on the slow gain.
    ++blocksSinceAnchor_;
    const double phaseGain = std::max(kSettledPhaseGain, 1.0 / static_cast<double>(blocksSinceAnchor_ + 1));
    anchorUs_ = timeOf(static_cast<double>(first)) + phaseGain * errorUs;
    anchorSample_ = static_cast<double>(first);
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
