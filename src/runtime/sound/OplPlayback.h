#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/sound/OplAtSample.h"
#include "runtime/sound/SampleClock.h"
#include "runtime/sound/SpscRing.h"

namespace rt {

// A register write on its way to the audio thread, stamped on the system clock.
struct TimedOplWrite {
    std::int64_t timeUs = 0;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
    // Not a write: the chip starts again from power-on, and the writes before this go unheard.
    bool restart = false;
};

using OplWriteQueue = SpscRing<TimedOplWrite, 8192>;

// The audio thread's side of live playback: it owns the chip, takes the
// writes from the queue and applies each at the sample its time maps to, so
// a tone starts and ends where it was written, not at a block boundary.
class OplPlayback {
public:
    OplPlayback(OplWriteQueue& queue, double leadUs);

    // Fills the next block; nowUs is the moment the device asks for it.
    void render(std::int16_t* out, std::size_t count, std::int64_t nowUs);

    std::uint64_t position() const { return chip_.position(); }
    // Writes whose sample had already been rendered when they arrived; they sound at once.
    std::uint64_t lateWrites() const { return chip_.lateWrites(); }
    static constexpr double kLateSlackSamples = OplAtSample::kLateSlackSamples;
    const SampleClock& clock() const { return clock_; }
    // The show's thread, once it has queued a restart (a TimedOplWrite that is one): the next
    // render drops the writes queued before it, however far ahead they are, and resets the chip.
    void restartQueued() { restarts_.fetch_add(1, std::memory_order_release); }

private:
    void dropUntilRestart();

    std::atomic<std::uint64_t> restarts_{0};
    std::uint64_t restartsDone_ = 0;
    OplWriteQueue& queue_;
    OplAtSample chip_;
    SampleClock clock_;
};

}  // namespace rt
