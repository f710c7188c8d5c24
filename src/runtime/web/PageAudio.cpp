#include "runtime/web/PageAudio.h"

#include <algorithm>

#include "runtime/sound/Opl2Chip.h"
#include "runtime/web/PageBridge.h"

namespace rt {

void PageAudio::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    // Before the output runs (no key or click yet) a write only sets the chip up for later.
    double sample = -1;
    if (clock_ && clock_->anchored()) {
        // The worklet applies writes in the order made: when the clock's anchor moves back (while
        // it settles, or after a stall), a write waits for the one before it instead of being late.
        sample = std::max(clock_->sampleFor(static_cast<double>(timeUs)), lastSample_);
        lastSample_ = sample;
    }
    pending_.push_back(sample);
    pending_.push_back(reg << 8 | value);
}

void PageAudio::follow(const ShowClock& clock) {
    double sample = 0;
    double timeMs = 0;
    if (page_audio_clock(&sample, &timeMs) == 0) return;
    if (!clock_) clock_ = std::make_unique<SampleClock>(kOplSampleRateHz, page_audio_lead_ms() * 1000);
    // The output's report on the show's clock: real time since start-up, pauses left out.
    const double showUs = clock.showTimeOf(timeMs * 1000);
    clock_->observe(static_cast<std::uint64_t>(sample), showUs);
}

void PageAudio::flush() {
    if (pending_.empty()) return;
    page_audio_post(pending_.data(), static_cast<int>(pending_.size() / 2));
    pending_.clear();
}

void PageAudio::restart() {
    pending_.clear();
    // The show's clock starts again too: the output's reports are followed afresh, and until then
    // the writes (the chip's registers at the point jumped to) sound at once.
    clock_.reset();
    lastSample_ = 0;
    page_audio_restart();
}

void PageAudio::setMuted(bool muted) {
    muted_ = muted;
    page_audio_setup(muted_ ? 1 : 0, volumePercent_);
}

void PageAudio::setVolumePercent(int percent) {
    volumePercent_ = percent;
    page_audio_setup(muted_ ? 1 : 0, volumePercent_);
}

bool PageAudio::addListener(PlayedSamples&, std::string& error) {
    error = "the page writes no files";
    return false;
}

}  // namespace rt
