#include "runtime/realtime/FramePacing.h"

#include <cstdio>

#include "runtime/realtime/MonotonicClock.h"

namespace rt {
namespace {

// Taken before main runs: the start of the program as near as it can be seen.
const std::uint64_t programStartUs = monotonicUs();

}  // namespace

bool FramePacing::present(const pc::Pc& pc, std::uint64_t monoUs, std::uint64_t limitUs) {
    if (!screen_.busy()) pictureTakenUs_ = monoUs;
    const auto result = screen_.present(pc, pc::BlinkPhase::at(clock_.showUs(monoUs)), limitUs);
    const std::uint64_t doneUs = platform_.monoUs();
    if (result == LiveScreen::Result::Unfinished) {
        // Still due: the next wait goes on with it.
        ++stats_.heldBack;
        return false;
    }
    nextFrameUs_ = frameAfter(doneUs);
    if (result != LiveScreen::Result::Shown) return true;
    if (stats_.presents == 0) stats_.firstFrameUs = doneUs - programStartUs;
    ++stats_.presents;
    return true;
}

void FramePacing::printStats() const {
    std::fprintf(stderr,
                 "loader: first picture %.1f ms after start; %llu pictures shown; %llu times drawing stopped to end a "
                 "Delay on time\n",
                 stats_.firstFrameUs / 1000.0, static_cast<unsigned long long>(stats_.presents),
                 static_cast<unsigned long long>(stats_.heldBack));
}

}  // namespace rt
