/*
 * Runs the game over scene on a HeadlessMachine and checks its words, its melt and its use of the
 * random generator. The screen is black again by the end, so the tests look at it during the run
 * through waitLog.onWait, where the length of a wait tells the stage: 1000 ms with the words up, 1
 * ms for each pass of the melt. The last test instead stops the run early and examines the screen
 * that is left.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/dos/System.h"
#include "scenes/gameover.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;
using testing_support::Wait;

namespace {

std::uint8_t at(const pc::Segment& s, int column, int row) { return s[static_cast<std::uint16_t>(row * 320 + column)]; }

// The generator as the pong rounds leave it: five serves drawn from the start value.
void gameoverAfterPong() {
    // Only the draws matter, not their results: they advance the seed, and with it the choice of
    // the rows that move.
    for (int serve = 0; serve < 5; ++serve) Random(100);
    show::gameover();
}

}  // namespace

TEST(GameOver, WordsInColourNineInsideTheirAreas) {
    HeadlessMachine m;
    std::vector<std::uint8_t> words;
    m.waitLog.onWait = [&](const pc::Pc& p, const Wait& w) {
        // A copy, since the melt goes on to change the screen itself.
        if (w.ms == 1000) words.assign(p.graphics.bytes.begin(), p.graphics.bytes.end());
    };
    ASSERT_EQ(m.run(gameoverAfterPong), 0);
    // Stays empty if no 1000 ms wait came, and the loop below would then index past its end.
    ASSERT_EQ(words.size(), 65536u);
    int big = 0;
    int small = 0;
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            const std::uint8_t v = words[row * 320 + column];
            if (v == 0) continue;
            ASSERT_EQ(v, 9) << "column " << column << " row " << row;
            const bool inBig = row >= 44 && row <= 75 && column >= 52 && column <= 279;
            const bool inSmall = row >= 101 && row <= 123 && column >= 95 && column <= 226;
            ASSERT_TRUE(inBig || inSmall) << "column " << column << " row " << row;
            (inBig ? big : small) += 1;
        }
    }
    EXPECT_GT(big, 1000);
    EXPECT_GT(small, 100);
}

TEST(GameOver, TheMeltLeavesTheScreenBlack) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    // Values 1 to 22 and never 0, so any black pixel found later was made black by the scene.
    for (std::size_t i = 0; i < 64000; ++i) screen.bytes[i] = static_cast<std::uint8_t>(1 + i % 22);
    std::vector<Wait> passes;
    // Once false it stays false, so the six rightmost columns have to be black at every pass, not
    // just at the last.
    bool stripBlack = true;
    m.waitLog.onWait = [&](const pc::Pc& p, const Wait& w) {
        if (w.ms != 1) return;
        passes.push_back(w);
        for (int row = 0; row < 200; ++row) {
            for (int column = 314; column <= 319; ++column) stripBlack = stripBlack && at(p.graphics, column, row) == 0;
        }
    };
    ASSERT_EQ(m.run(gameoverAfterPong), 0);
    EXPECT_EQ(passes.size(), 175u);
    EXPECT_TRUE(stripBlack);
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) ASSERT_EQ(at(screen, column, row), 0) << column << "," << row;
    }
    // 200 draws a pass, whether a row moves or not.
    EXPECT_EQ(m.machine.randSeed, [] {
        std::uint32_t seed = 0;
        for (int i = 0; i < 5 + 175 * 200; ++i) seed = seed * 0x08088405u + 1;
        return seed;
    }());
}

TEST(GameOver, AMovedRowShiftsFivePixelsLeftAndKeepsItsRightEnd) {
    // Stop after the first pass and compare each row with the one before it.
    HeadlessMachine m(HeadlessMachine::withKeys("", 1000));
    auto& screen = m.pc().graphics;
    for (int row = 0; row < 200; ++row) {
        // Neighbouring columns differ, so a shift shows: column 0 holds 1 in a row that stayed and
        // takes the 6 of column 5 in a row that moved.
        for (int column = 0; column < 320; ++column) screen[static_cast<std::uint16_t>(row * 320 + column)] = static_cast<std::uint8_t>(1 + column % 200);
    }
    const auto before = screen.bytes;
    ASSERT_EQ(m.run(gameoverAfterPong), 124);
    int moved = 0;
    for (int row = 0; row < 200; ++row) {
        if (row >= 44 && row <= 123) continue;  // the words were drawn over these
        const bool shifted = at(screen, 0, row) == before[row * 320 + 5];
        moved += shifted ? 1 : 0;
        for (int column = 0; column < 320; ++column) {
            std::uint8_t expected = before[row * 320 + column];
            if (column >= 314) expected = 0;
            // The strip from column 314 is black before the row moves, so black moves in with it:
            // column 308 takes the old 313, while 309 to 313 take black from 314 to 318.
            if (shifted && column < 315) expected = column + 5 >= 314 ? 0 : before[row * 320 + column + 5];
            ASSERT_EQ(at(screen, column, row), expected) << "column " << column << " row " << row;
        }
    }
    // 120 rows are compared. The wide bounds only demand that some rows move and others stay,
    // since the seed decides which.
    EXPECT_GT(moved, 20);
    EXPECT_LT(moved, 100);
}
