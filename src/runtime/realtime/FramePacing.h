#pragma once

#include <cstdint>

#include "runtime/pc/Pc.h"
#include "runtime/pc/Timing.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveScreen.h"
#include "runtime/realtime/PresentStats.h"
#include "runtime/realtime/ShowClock.h"

namespace rt {

// The VGA's 70 Hz frames on a live screen: a picture is shown at most once a frame, only when
// something changed, and never so late that a Delay ends late.
class FramePacing {
public:
    // The VGA's frame: pictures are shown at most this often, on this grid.
    static constexpr std::uint64_t kFrameUs = pc::kFrameUs;

    FramePacing(LivePlatform& platform, const ShowClock& clock)
        : platform_(platform), screen_(platform.screen()), clock_(clock) {}

    // Shows what changed, stopping before limitUs. False: held back, the frame is still due.
    bool present(const pc::Pc& pc, std::uint64_t monoUs, std::uint64_t limitUs = LiveScreen::kNoLimit);
    // A frame is due and the show is busy, not waiting: it gets its picture without a wait.
    bool presentDue(std::uint64_t monoUs) const {
        return monoUs >= nextFrameUs_ && monoUs - lastWaitEndUs_ >= kBusyShowUs;
    }
    bool frameDue(std::uint64_t monoUs) const { return monoUs >= nextFrameUs_; }
    // A frame is due and its picture not yet taken from the PC.
    bool pictureDue(std::uint64_t monoUs) const { return frameDue(monoUs) && !screen_.busy(); }
    std::uint64_t nextFrameUs() const { return nextFrameUs_; }
    // When the picture being shown, or last shown, was taken from the PC (monotonic).
    std::uint64_t pictureTakenUs() const { return pictureTakenUs_; }
    // The first frame of the grid after monoUs.
    std::uint64_t frameAfter(std::uint64_t monoUs) const {
        const std::uint64_t startUs = clock_.startUs();
        return startUs + ((monoUs - startUs) / kFrameUs + 1) * kFrameUs;
    }
    // The screen's size or contents were lost: the whole picture again, at once.
    void relayout() {
        screen_.relayout();
        nextFrameUs_ = 0;
    }
    void waitEnded(std::uint64_t monoUs) { lastWaitEndUs_ = monoUs; }
    const PresentStats& stats() const { return stats_; }
    void printStats() const;

private:
    // A show that has not waited for this long is busy: it gets its pictures without waiting.
    static constexpr std::uint64_t kBusyShowUs = 50'000;

    LivePlatform& platform_;
    LiveScreen& screen_;
    const ShowClock& clock_;
    std::uint64_t nextFrameUs_ = 0;  // monotonic
    std::uint64_t lastWaitEndUs_ = 0;
    std::uint64_t pictureTakenUs_ = 0;
    PresentStats stats_;
};

}  // namespace rt
