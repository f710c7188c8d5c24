#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/realtime/FramePacing.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/WindowBackend.h"

namespace {

// Each case runs two seconds of the show.
constexpr std::uint64_t kShowUs = 2'000'000;
// The most steps a case draws: two seconds of Delay(5).
constexpr int kSteps = 400;

// Steps drawn by the time the picture was taken: step k lights pixel k of the top rows.
int stepsIn(const pc::Image& picture) {
    int lit = 0;
    while (lit < kSteps && picture.rgb.at(static_cast<std::size_t>(lit) * 3) != 0) ++lit;
    return lit;
}

}  // namespace

// A show of Delay steps, each lighting one more pixel: Delay(5) as the snake and the pong draw,
// three to a frame, and Delay(20) as the breakout's, which spans one or two frames. The window
// lets the show run ahead of real time between two pictures, but never past the next frame, and
// never shows a picture drawn at a moment that has not yet come.
class WindowRunAhead : public testing::TestWithParam<std::uint64_t> {};

TEST_P(WindowRunAhead, StaysWithinAFrameAndShowsNothingAhead) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const std::uint64_t kStepUs = GetParam();
    const int steps = static_cast<int>(kShowUs / kStepUs);
    std::string error;
    auto window = rt::WindowBackend::open(rt::WindowOptions{}, error);
    ASSERT_NE(window, nullptr) << error;
    pc::Pc pc;
    pc.setMode(pc::VideoMode::Graphics320x200);
    const rt::ShowClock& clock = window->clock();

    const std::uint64_t startUs = window->nowUs();
    int ranAhead = 0;
    int pictures = 0;
    for (int step = 0; step < steps; ++step) {
        pc.graphics[static_cast<std::uint16_t>(step)] = 15;
        const std::uint64_t deadlineUs = startUs + (step + 1) * kStepUs;
        window->waitUntil(pc, deadlineUs);
        const std::uint64_t realUs = clock.showUs(rt::monotonicUs());
        const std::uint64_t showUs = window->nowUs();
        ASSERT_GE(showUs, deadlineUs) << "step " << step;
        ASSERT_LT(showUs - realUs, rt::FramePacing::kFrameUs) << "step " << step << " ran more than a frame ahead";
        if (realUs < deadlineUs) ++ranAhead;
        const auto picture = window->takenPicture();
        const int taken = stepsIn(picture.picture);
        if (taken == 0) continue;
        ++pictures;
        // The last step in the picture was drawn when the show's clock read its start.
        const std::uint64_t drawnUs = startUs + static_cast<std::uint64_t>(taken - 1) * kStepUs;
        ASSERT_LE(drawnUs, picture.showUs) << "after step " << step << " the window took a picture of step "
                                           << taken - 1 << ", drawn " << (drawnUs - picture.showUs)
                                           << " us ahead of real time";
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(ranAhead, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, WindowRunAhead, testing::Values(5000, 20000),
                         [](const testing::TestParamInfo<std::uint64_t>& info) {
                             return "Delay" + std::to_string(info.param / 1000);
                         });
