/*
 * Runs show::orbitdots on a HeadlessMachine and checks its timing, radius, drawing and key
 * handling. With NoteWaits::Yes the machine records each wait together with the scene's globals at
 * that moment, so a test can go through the run frame by frame afterwards. The onWait hook serves
 * where the screen itself is needed mid-run. Frame numbers come from count, which stops at 3801
 * while the last stage goes on until a key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "data/aqopic.h"
#include "data/morepics.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "scenes/orbitdots.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;
using testing_support::NoteWaits;
using testing_support::Wait;

namespace {

// Frames 1..3799 wait 11,239 ms in all; stage 7 starts with frame 3800.
constexpr std::uint64_t kStage7Ms = 11239;

// The logo's first pixel is at 70 * 320 + 120 = 22520. A failed ASSERT in here leaves only this
// helper, not the calling test.
void expectLogo(const std::uint8_t* screen) {
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 93; ++c) ASSERT_EQ(screen[(70 + r) * 320 + 120 + c], show::aqopic[r][c]) << "row " << r << " column " << c;
        ASSERT_EQ(screen[(70 + r) * 320 + 213], 0) << "row " << r << ": the picture's last column is not drawn";
    }
}

// The wait of frame n as the timeline lays it down.
std::uint16_t expectedDel(int n) {
    // Integer division steps the wait down every hundred frames: 9 ms for frames 1 to 99, 8 for
    // 100 to 199, and 0 for 900 to 999.
    if (n < 1000) return static_cast<std::uint16_t>(9 - n / 100);
    if (n < 1700) return 2;
    if (n <= 2300) return 1;
    if (n <= 2900) return 2;
    if (n <= 3000) return 3;
    // Odd frames wait 4 ms and even ones 3, so frames 3001 to 3499 take 250 * 4 + 249 * 3 = 1747
    // ms.
    if (n < 3500) return static_cast<std::uint16_t>(3 + n % 2);
    return 5;
}

}  // namespace

TEST(OrbitDots, FirstFrameDrawsTheFiveDotsOnTheSmallRing) {
    HeadlessMachine m(HeadlessMachine::withKeys("", 0));  // stops at frame 1's wait
    m.pc().graphics.bytes.fill(7);  // whatever the melt left: the scene clears it first
    ASSERT_EQ(m.run(show::orbitdots), 124);
    std::array<std::uint8_t, 65536> expected{};
    // In drawing order, which matters because the squares overlap: the first and the last share
    // columns 172 to 175 in rows 102 to 108, and the later copy wins there.
    const std::array<std::pair<int, int>, 5> lefts = {{{172, 93}, {167, 80}, {153, 80}, {148, 93}, {160, 102}}};
    for (const auto& [left, top] : lefts) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) expected[(top + r) * 320 + left + c] = show::dot_data[r][c];
        }
    }
    for (std::size_t i = 0; i < 64000; ++i) {
        ASSERT_EQ(m.pc().graphics.bytes[i], expected[i]) << "column " << i % 320 << " row " << i / 320;
    }
    EXPECT_EQ(show::count, 1);
    EXPECT_EQ(show::t, static_cast<std::uint8_t>(5 * 51));
    EXPECT_DOUBLE_EQ(show::rad, 1.0 / 700 + 0.15);
}

TEST(OrbitDots, TimelineWaitsAndRadius) {
    // The key comes about 2.7 s after stage 7 starts, which leaves hundreds of frames to find the
    // extremes of its radius.
    HeadlessMachine m(HeadlessMachine::withKeys("14000:space"), NoteWaits::Yes);
    ASSERT_EQ(m.run(show::orbitdots), 0);
    std::uint64_t before7 = 0;
    double smallest = 10;
    double stage7Low = 10;
    double stage7High = 0;
    std::vector<int> stages;
    for (const Wait& w : m.waits()) {
        const auto& g = w.globals;
        // Recorded only on a change, so the list gives the order of the stages, not one entry per
        // frame.
        if (stages.empty() || stages.back() != g.stage) stages.push_back(g.stage);
        if (g.stage == 7) {
            ASSERT_EQ(w.ms, 5);
            stage7Low = std::min(stage7Low, g.rad);
            stage7High = std::max(stage7High, g.rad);
            continue;
        }
        ASSERT_EQ(w.ms, expectedDel(g.count)) << "frame " << g.count;
        before7 += w.ms;
        // The radius starts near 0.15, below the later minimum of 0.1994, so the opening frames
        // would hide it.
        if (g.count > 1000) smallest = std::min(smallest, g.rad);
        if (g.count == 750) {
            EXPECT_NEAR(g.rad, 750.0 / 700 + 0.15, 1e-9);
        }
        if (g.count == 2200) {
            EXPECT_NEAR(g.rad, 1.0014, 5e-4);
        }
    }
    EXPECT_EQ(before7, kStage7Ms);
    EXPECT_NEAR(smallest, 0.1994, 5e-4);
    EXPECT_NEAR(stage7Low, 0.896, 0.005);
    EXPECT_NEAR(stage7High, 1.106, 0.005);
    EXPECT_EQ(stages, (std::vector<int>{1, 9, 2, 5, 6, 7}));
}

TEST(OrbitDots, CountStandsAt3801AndTheLogoStays) {
    HeadlessMachine m(HeadlessMachine::withKeys("12000:space"), NoteWaits::Yes);
    std::vector<std::uint8_t> atLogoFrame;
    // The screen is copied while the run is in progress, because later frames draw over it.
    m.waitLog.onWait = [&](const pc::Pc& p, const Wait& w) {
        if (w.globals.count == 2000) atLogoFrame.assign(p.graphics.bytes.begin(), p.graphics.bytes.end());
    };
    ASSERT_EQ(m.run(show::orbitdots), 0);
    const auto& last = m.waits().back().globals;
    EXPECT_EQ(last.count, 3801);
    EXPECT_EQ(show::count, 3801);
    EXPECT_EQ(show::stage, 7);
    int frame3801 = 0;
    for (const Wait& w : m.waits()) frame3801 += w.globals.count == 3801 ? 1 : 0;
    // Frame 3801 repeats every 5 ms from 11,244 ms until the key at 12,000, about 150 times, so
    // 100 is a loose lower bound.
    EXPECT_GT(frame3801, 100);

    // Drawn in frame 2000 and never touched by the dots afterwards.
    ASSERT_EQ(atLogoFrame.size(), 65536u);
    expectLogo(atLogoFrame.data());
    expectLogo(m.pc().graphics.bytes.data());
    EXPECT_TRUE(m.pc().keyboard.empty());
}

TEST(OrbitDots, KeysBeforeTheLastStageAreThrownAway) {
    struct Case {
        const char* keys;
        int exitCode;
        std::uint64_t endsAtMs;  // the time of the last frame's wait, when the scene ends
    };
    const Case cases[] = {
        {"5000:space", 124, 0},                       // waits unseen, then stage 6 discards it
        {"10500:space", 124, 0},                      // during stage 6
        {"5000:a,10500:b,11500:c", 0, 11499},         // only the key after stage 6 ends it
        {"0:a", 124, 0},                               // waiting when the scene starts
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        HeadlessMachine m(HeadlessMachine::withKeys(k.keys, 12000), NoteWaits::Yes);
        // 124 means the key was thrown away and the run went on to the 12,000 ms limit.
        ASSERT_EQ(m.run(show::orbitdots), k.exitCode);
        if (k.exitCode == 0) {
            // Stage 7 waits start at 11,239 + 5k. The one at 11,499 spans the key at 11,500, which
            // is seen once that wait is over.
            EXPECT_EQ(m.waits().back().atMs, k.endsAtMs);
            EXPECT_TRUE(m.pc().keyboard.empty());
        }
    }
}

TEST(OrbitDots, AnExtendedKeyLeavesItsScanCodeWaiting) {
    HeadlessMachine m(HeadlessMachine::withKeys("11300:up"));
    // The scene reads once and gets the 0 that announces an extended key. The scan code stays in
    // the buffer for whoever reads next.
    ASSERT_EQ(m.run(show::orbitdots), 0);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 72);
}
