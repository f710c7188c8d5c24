#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/dos/MachineObserver.h"
#include "runtime/realtime/ShowClock.h"
#include "runtime/sound/SampleClock.h"

namespace rt {

// The show's register writes for the page's sound: each is stamped with the sample of the
// page's audio output it takes effect at (its moment plus one fixed latency, on the output's
// clock as it is followed, never before the write made before it), and handed to the audio
// worklet, which runs the chip, in batches.
class PageAudio final : public MachineObserver {
public:
    void onOplWrite(std::uint64_t nowUs, std::uint8_t reg, std::uint8_t value) override;
    // Follows the output's clock, whose reports are on performance.now(), the page's monotonic clock.
    void follow(const ShowClock& clock);
    // Hands the writes made so far to the worklet.
    void flush();

private:
    std::unique_ptr<SampleClock> clock_;  // once the output runs
    double lastSample_ = 0;               // of the last write stamped
    std::vector<double> pending_;
};

}  // namespace rt
