#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "runtime/display/PictureTracker.h"
#include "runtime/realtime/FramePacing.h"
#include "runtime/realtime/LivePlatform.h"
#include "runtime/realtime/LiveShow.h"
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

// What a run of steps needs of the live show under test.
struct LiveUnderTest {
    rt::Backend& backend;
    std::function<std::uint64_t()> realUs;  // real time on the show's clock
    std::function<rt::LiveShow::TakenPicture()> takenPicture;
    bool clockStandsStill = false;  // real time moves only when the host sleeps or draws
};

// How far behind real time the show's clock may read after a wait the host woke from late.
constexpr std::int64_t kForgivenWakeUs = 4000;

// A show of Delay steps, each lighting one more pixel: the show runs ahead of real time between
// two pictures, but never past the next frame, and no picture holds a step drawn at a moment
// that has not yet come.
void runSteps(const LiveUnderTest& live, std::uint64_t stepUs) {
    const int steps = static_cast<int>(kShowUs / stepUs);
    pc::Pc pc;
    pc.setMode(pc::VideoMode::Graphics320x200);
    const std::uint64_t startUs = live.backend.nowUs();
    int ranAhead = 0;
    int pictures = 0;
    for (int step = 0; step < steps; ++step) {
        pc.graphics[static_cast<std::uint16_t>(step)] = 15;
        const std::uint64_t deadlineUs = startUs + (step + 1) * stepUs;
        live.backend.waitUntil(pc, deadlineUs);
        const std::uint64_t realUs = live.realUs();
        const std::uint64_t showUs = live.backend.nowUs();
        ASSERT_GE(showUs, deadlineUs) << "step " << step;
        const auto leadUs = static_cast<std::int64_t>(showUs) - static_cast<std::int64_t>(realUs);
        ASSERT_LT(leadUs, static_cast<std::int64_t>(rt::FramePacing::kFrameUs)) << "step " << step << " ran more than a frame ahead";
        ASSERT_GE(leadUs, -kForgivenWakeUs) << "step " << step << " fell behind real time";
        // A wait woken a little late ends on the show's clock at its deadline all the same.
        if (live.clockStandsStill && realUs >= deadlineUs && realUs - deadlineUs <= static_cast<std::uint64_t>(kForgivenWakeUs)) {
            ASSERT_EQ(showUs, deadlineUs) << "step " << step << " woken " << realUs - deadlineUs << " us late";
        }
        if (realUs < deadlineUs) ++ranAhead;
        const auto picture = live.takenPicture();
        const int taken = stepsIn(picture.picture);
        if (taken == 0) continue;
        ++pictures;
        // The last step in the picture was drawn when the show's clock read its start.
        const std::uint64_t drawnUs = startUs + static_cast<std::uint64_t>(taken - 1) * stepUs;
        ASSERT_LE(drawnUs, picture.showUs) << "after step " << step << " the show took a picture of step "
                                           << taken - 1 << ", drawn " << (drawnUs - picture.showUs)
                                           << " us ahead of real time";
    }
    EXPECT_GT(pictures, 0);
    EXPECT_GT(ranAhead, 0);
}

std::string delayName(const testing::TestParamInfo<std::uint64_t>& info) {
    return "Delay" + std::to_string(info.param / 1000);
}

// Delay(5) as the snake and the pong draw, three to a frame, and Delay(20) as the breakout's,
// which spans one or two frames.
const auto kStepLengths = testing::Values(5000, 20000);

class WindowRunAhead : public testing::TestWithParam<std::uint64_t> {};

TEST_P(WindowRunAhead, StaysWithinAFrameAndShowsNothingAhead) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    std::string error;
    auto window = rt::WindowBackend::open(rt::WindowOptions{}, error);
    ASSERT_NE(window, nullptr) << error;
    rt::LiveShow& show = window->show();
    const rt::ShowClock& clock = show.clock();
    runSteps({show, [&clock] { return clock.showUs(rt::monotonicUs()); }, [&show] { return show.takenPicture(); }},
             GetParam());
}

INSTANTIATE_TEST_SUITE_P(Steps, WindowRunAhead, kStepLengths, delayName);

// A host as the page is one, on a clock the test drives: each sleep ends late by wakeLateUs
// (the page's timers fire up to a millisecond or more after their time), a picture is drawn
// whole in one call and takes drawUs, and there are no events.
class DrivenPage final : public rt::LivePlatform, public rt::LiveScreen {
public:
    DrivenPage(std::uint64_t wakeLateUs, std::uint64_t drawUs) : wakeLateUs_(wakeLateUs), drawUs_(drawUs) {}

    std::uint64_t monoUs() const override { return nowUs_; }
    void sleepUntil(std::uint64_t monoUs) override { nowUs_ = std::max(nowUs_, monoUs) + wakeLateUs_; }
    void waitForEvent(std::uint64_t monoUs) override { sleepUntil(monoUs); }
    void takeEvents(rt::LiveShow&, pc::Pc&, bool) override {}
    std::optional<std::uint16_t> repeatWord(int) override { return std::nullopt; }
    void looked(const rt::LiveShow&, std::uint64_t) override {}
    rt::LiveScreen& screen() override { return *this; }

    Result present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t) override {
        const bool changed = !tracker_.update(pc, phase).empty();
        nowUs_ += drawUs_;
        if (!changed) return Result::Unchanged;
        ++shown;
        return Result::Shown;
    }
    bool busy() const override { return false; }
    void relayout() override { tracker_.invalidate(); }
    const pc::Image& picture() const override { return tracker_.picture(); }

    int shown = 0;

private:
    std::uint64_t nowUs_ = 1'000'000;
    std::uint64_t wakeLateUs_;
    std::uint64_t drawUs_;
    rt::PictureTracker tracker_;
};

struct PageHost {
    const char* name;
    std::uint64_t wakeLateUs;
    std::uint64_t drawUs;
};

class PageRunAhead : public testing::TestWithParam<std::uint64_t> {};

TEST_P(PageRunAhead, StaysWithinAFrameShowsNothingAheadAndAtMostOnePictureAFrame) {
    const PageHost hosts[] = {
        {"OnTime", 0, 100},
        {"TimersAMillisecondLate", 1000, 300},
        {"SlowTimersAndDrawing", 4000, 2000},
    };
    for (const PageHost& host : hosts) {
        SCOPED_TRACE(host.name);
        DrivenPage page(host.wakeLateUs, host.drawUs);
        rt::LiveShow show(page);
        const rt::ShowClock& clock = show.clock();
        runSteps({show, [&] { return clock.showUs(page.monoUs()); }, [&show] { return show.takenPicture(); }, true},
                 GetParam());
        const std::uint64_t frames = clock.showUs(page.monoUs()) / rt::FramePacing::kFrameUs + 1;
        EXPECT_LE(static_cast<std::uint64_t>(page.shown), frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, PageRunAhead, kStepLengths, delayName);

}  // namespace
