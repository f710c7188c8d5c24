#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/sound/LiveSound.h"
#include "runtime/realtime/ShowClock.h"

namespace rt {

// Live sound in the window: the show's register writes go through a bounded
// lock-free queue to the audio thread, which owns the chip and starts each
// write at the sample that matches its moment on the show's clock, plus one
// fixed latency, however early the show made it. The show never waits for it:
// when the queue is full a write is dropped and counted. Until the first write
// or listener the device is held still, so waiting at the warning costs the sound
// nothing.
class AudioOutput final : public LiveSound {
public:
    // Nothing, with a one-line reason in warning, when the host has no audio device.
    // The writes' times are on clock, which must outlive the output.
    static std::unique_ptr<AudioOutput> open(const ShowClock& clock, std::string& warning);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // timeUs is on the show's clock.
    void oplWrite(std::uint64_t timeUs, std::uint8_t reg, std::uint8_t value) override;

    void setMuted(bool muted) override;
    bool muted() const override;
    void setVolumePercent(int percent) override;
    int volumePercent() const;
    bool addListener(PlayedSamples& listener, std::string& error) override;
    void removeListener(PlayedSamples& listener) override;

    // Waits, at most maxWaitMs, until every write made so far has been played.
    void drain(int maxWaitMs) override;
    void restart() override;

    // From write to sound, not counting the device's own buffer.
    double latencyMs() const;
    std::uint64_t droppedWrites() const override;
    std::uint64_t lateWrites() const;
    // Blocks the device has asked for: none while it is held still before the first write.
    std::uint64_t blocksAskedFor() const;
    // Whether a device was left to its thread because it did not close in time: the program
    // must then end without the exit handlers, which could wait on what that thread holds.
    static bool anyLeftOpen();

    struct Impl;

private:
    explicit AudioOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
