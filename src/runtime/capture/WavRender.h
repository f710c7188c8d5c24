#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/capture/WavWriter.h"
#include "runtime/sound/OplRenderer.h"
#include "runtime/sound/OplSink.h"

namespace rt {

// --wav without a sound device: the exact render of the run's register
// writes on its own clock, streamed to the file as it goes.
class WavRender : public OplSink {
public:
    bool open(const std::string& path, std::string& error) { return wav_.open(path, error); }
    // The file holds the render from this sample on; the chip still hears every write before it.
    void beginAtSample(std::uint64_t sample) { firstSample_ = sample; }
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Renders up to the run's last moment and completes the file; error: a note when a stop
    // request cut it short.
    bool finish(std::uint64_t endUs, std::string& error);

private:
    void renderTo(std::uint64_t sample);

    OplRenderer renderer_;
    WavWriter wav_;
    std::optional<std::uint64_t> cutAtSample_;
    std::uint64_t firstSample_ = 0;  // where a stop request cut a render of hours short
};

}  // namespace rt
