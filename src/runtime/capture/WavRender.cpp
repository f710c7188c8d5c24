#include "runtime/capture/WavRender.h"

#include <algorithm>

#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

// Long silent stretches (the graphics scenes) are rendered and written in pieces of this many samples.
constexpr std::uint64_t kChunkSamples = 1 << 16;
// During the run every write is rendered: the next runtime call ends a stopped run soon enough.
constexpr int kAnyStops = 1 << 30;

}  // namespace

void WavRender::renderTo(std::uint64_t sample, int stopsAllowed) {
    sample = std::min(sample, WavWriter::kMaxSamples);
    while (renderer_.samplesRendered() < sample && stopRequests() <= stopsAllowed) {
        renderer_.renderUntilSample(std::min(sample, renderer_.samplesRendered() + kChunkSamples));
        const auto samples = renderer_.takeSamples();
        wav_.append(samples.data(), samples.size());
    }
}

void WavRender::oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) {
    const std::uint64_t sample = OplRenderer::sampleAt(timeUs);
    renderTo(sample, kAnyStops);
    // Past the file's end or stopped early: nothing more goes into this file.
    if (renderer_.samplesRendered() < sample) return;
    renderer_.oplWrite(timeUs, reg, value);
}

bool WavRender::finish(std::uint64_t endUs, std::string& error) {
    // The file goes on to the run's last moment, also after a stop request: only another one,
    // made while this render runs (a long silence), ends it early where it has got to.
    renderTo(OplRenderer::sampleAt(endUs), stopRequests());
    return wav_.commit(error);
}

}  // namespace rt
