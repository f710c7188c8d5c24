#include "runtime/capture/WavRender.h"

#include <algorithm>

#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

// Long silent stretches (the graphics scenes) are rendered and written in pieces of this many samples.
constexpr std::uint64_t kChunkSamples = 1 << 16;
// After a stop request the render still goes on to the run's last moment, unless more than this
// is left (ten minutes of sound: the clock leapt to a key far ahead), which could take hours.
constexpr std::uint64_t kLongestTailSamples = 600ull * kOplSampleRateHz;

}  // namespace

void WavRender::renderTo(std::uint64_t sample) {
    sample = std::min(sample, firstSample_ + WavWriter::kMaxSamples);
    while (renderer_.samplesRendered() < sample) {
        if (stopRequested() && sample - renderer_.samplesRendered() > kLongestTailSamples) {
            cutAtSample_ = renderer_.samplesRendered();
            return;
        }
        const std::uint64_t chunkStart = renderer_.samplesRendered();
        renderer_.renderUntilSample(std::min(sample, chunkStart + kChunkSamples));
        const auto samples = renderer_.takeSamples();
        const std::uint64_t skipped = std::min<std::uint64_t>(samples.size(), firstSample_ > chunkStart ? firstSample_ - chunkStart : 0);
        wav_.append(samples.data() + skipped, samples.size() - skipped);
    }
}

void WavRender::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    const std::uint64_t sample = OplRenderer::sampleAt(timeUs);
    renderTo(sample);
    // Past the file's end or cut short: nothing more goes into this file.
    if (renderer_.samplesRendered() < sample) return;
    renderer_.oplWrite(timeUs, reg, value);
}

bool WavRender::finish(std::uint64_t endUs, std::string& error) {
    renderTo(OplRenderer::sampleAt(endUs));
    const bool written = wav_.commit(error);
    if (written && cutAtSample_ && error.empty()) {
        error = "stopped with hours of silence still to write: the file ends at " +
                std::to_string((*cutAtSample_ - std::min(firstSample_, *cutAtSample_)) / kOplSampleRateHz) + " s";
    }
    return written;
}

}  // namespace rt
