#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/realtime/ShowClock.h"
#include "runtime/sound/LiveSound.h"
#include "runtime/sound/SampleClock.h"

namespace rt {

// The show's register writes for the page's sound: each is stamped with the sample of the
// page's audio output it takes effect at (its moment on the show's clock plus one fixed latency,
// on the output's clock as it is followed, never before the write made before it), and handed to
// the audio worklet, which runs the chip, in batches.
class PageAudio final : public LiveSound {
public:
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;
    // Follows the output's clock, whose reports are on performance.now(), the page's monotonic clock.
    void follow(const ShowClock& clock);
    // Hands the writes made so far to the worklet.
    void flush();

    void setMuted(bool muted) override;
    bool muted() const override { return muted_; }
    void setVolumePercent(int percent) override;
    // The worklet plays the samples, and the page writes no files.
    bool addListener(PlayedSamples& listener, std::string& error) override;
    void removeListener(PlayedSamples&) override {}
    // The worklet plays what it has been handed; the page's sound goes on after the program.
    void drain(int) override { flush(); }
    void restart() override;
    std::uint64_t droppedWrites() const override { return 0; }

private:
    std::unique_ptr<SampleClock> clock_;  // once the output runs
    double lastSample_ = 0;               // of the last write stamped
    std::vector<double> pending_;
    bool muted_ = false;
    int volumePercent_ = 100;
};

}  // namespace rt
