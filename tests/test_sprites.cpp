/*
 * Draws sprites into a fresh headless machine's memory and checks which bytes changed and what
 * they hold. Most tests fill the target segment with the marker, draw once, then compare the set
 * of changed offsets with an expected rectangle, so a stray pixel fails as surely as a missing
 * one. The erase and redraw tests start from a cleared screen instead, where any nonzero byte
 * counts as a leftover. Coordinates become 16-bit offsets at 320 bytes a row, so rectangles may
 * run off either end of the segment and wrap.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "data/morepics.h"
#include "graphics/Screen.h"
#include "graphics/sprites.h"
#include "loader/globals/Globals.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

namespace {

// No sprite colour is this value, so a byte that differs from it has been written.
constexpr std::uint8_t kMarker = 0xEE;

std::set<std::uint16_t> writtenOffsets(const pc::Segment& s) {
    std::set<std::uint16_t> out;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        if (s.bytes[i] != kMarker) out.insert(static_cast<std::uint16_t>(i));
    }
    return out;
}

// Offsets of columns left..right of rows top..bottom, wrapped at 65,536.
std::set<std::uint16_t> block(int left, int top, int right, int bottom) {
    // A top below zero is allowed: row -8, column 150 is -2,410, which the cast turns into offset
    // 63,126. If left exceeds right or top exceeds bottom, the set is empty.
    std::set<std::uint16_t> out;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) out.insert(static_cast<std::uint16_t>(r * 320 + c));
    }
    return out;
}

std::uint8_t at(const pc::Segment& s, int column, int row) { return s[static_cast<std::uint16_t>(row * 320 + column)]; }

// Lit means nonzero, so the area must have been cleared beforehand: the marker itself would count
// as lit.
bool anyLit(const pc::Segment& s, int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (at(s, c, r) != 0) return true;
        }
    }
    return false;
}

}  // namespace

TEST(Dot, CopiesTheWholePictureAndWrapsAboveTheTop) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    screen.bytes.fill(kMarker);
    show::dot(100, 40);
    EXPECT_EQ(writtenOffsets(screen), block(100, 40, 115, 55));
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) EXPECT_EQ(at(screen, 100 + c, 40 + r), show::dot_data[r][c]);
    }

    // A top of -8 arrives as 65,528: the upper rows land at the end of the segment.
    screen.bytes.fill(kMarker);
    show::dot(150, static_cast<std::uint16_t>(-8));
    EXPECT_EQ(writtenOffsets(screen), block(150, -8, 165, 7));
    EXPECT_EQ(at(screen, 150 + 7, -8 + 7), show::dot_data[7][7]);
}

TEST(Dot2, WritesTheTenBallRowsShiftedTwoRight) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    screen.bytes.fill(kMarker);
    show::dot2(160, 50);
    EXPECT_EQ(writtenOffsets(screen), block(162, 53, 174, 62));
    for (int r = 53; r <= 62; ++r) {
        // These three columns must be written as 0 rather than skipped; the ball's own pixels,
        // picture columns 3 to 12, start at left + 5.
        for (int c = 162; c <= 164; ++c) EXPECT_EQ(at(screen, c, r), 0);
        for (int c = 165; c <= 174; ++c) EXPECT_EQ(at(screen, c, r), show::dot_data[r - 50][c - 162]);
    }

    // Ball row 12 at row 204 starts at offset 65,530 and runs on at offset 0.
    screen.bytes.fill(kMarker);
    show::dot2(248, 192);
    const auto written = writtenOffsets(screen);
    EXPECT_EQ(written, block(250, 195, 262, 204));
    for (int c = 0; c < 13; ++c) EXPECT_EQ(screen[static_cast<std::uint16_t>(65530 + c)], show::dot_data[12][c]) << c;
    // Thirteen bytes from 65,530 end at 65,542, which wraps to 6, so 7 must keep the marker.
    EXPECT_TRUE(written.count(6));
    EXPECT_FALSE(written.count(7));
}

TEST(Nukedot, ErasesABallMovedOnePixelInAnyDirection) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    constexpr int l = 100;
    constexpr int t = 60;
    // The ball's pixels span left + 5 to left + 14 and the eraser clears its own left + 4 to left
    // + 15, so one pixel of movement sideways is exactly what it can absorb; two would leave a
    // column behind.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            SCOPED_TRACE("dx " + std::to_string(dx) + " dy " + std::to_string(dy));
            screen.clear();
            show::dot2(l, t);
            // Without something lit first, the check after erasing would pass on an empty screen.
            ASSERT_TRUE(anyLit(screen, l + 2, t + 3, l + 14, t + 12));
            show::nukedot(l + dx, t + dy);
            EXPECT_FALSE(anyLit(screen, 0, 0, 319, 199));
        }
    }
}

TEST(Nukedot, ALifeAtTheBottomRunsIntoTheHiddenRowsAndWrapsToRowZero) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    screen.bytes.fill(kMarker);
    show::nukedot(234, 190);
    const auto written = writtenOffsets(screen);
    EXPECT_EQ(written, block(238, 190, 249, 205));
    // Row 205 is offsets 65,600 + x: columns 302..313 of row 0.
    for (int c = 302; c <= 313; ++c) EXPECT_TRUE(written.count(static_cast<std::uint16_t>(c))) << c;
    EXPECT_FALSE(written.count(301));
    EXPECT_FALSE(written.count(314));
    for (std::uint16_t o : written) EXPECT_EQ(screen[o], 0);
}

TEST(Paddle, TouchesNeitherColumn11NorColumn319) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    for (const bool side : {true, false}) {
        // The last top, 160, puts the paddle's 41st row on row 200, just below the visible
        // picture.
        for (int top = 1; top <= 160; ++top) {
            screen.bytes.fill(kMarker);
            show::paddle(side, static_cast<std::uint16_t>(top));
            const auto expected = side ? block(0, top, 10, top + 40) : block(307, top, 318, top + 40);
            ASSERT_EQ(writtenOffsets(screen), expected) << (side ? "left" : "right") << " top " << top;
        }
    }
    screen.clear();
    show::paddle(true, 50);
    show::paddle(false, 50);
    for (int r = 0; r <= 40; ++r) {
        for (int c = 0; c <= 10; ++c) EXPECT_EQ(at(screen, c, 50 + r), show::paddle_data[r][c]);
        // The right paddle is the same picture mirrored about column 318, and it shows one more
        // picture column than the left, 12 against 11.
        for (int c = 0; c <= 11; ++c) EXPECT_EQ(at(screen, 318 - c, 50 + r), show::paddle_data[r][c]);
    }
}

TEST(Paddle, RedrawnOneRowAwayLeavesNoTrace) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    for (const bool side : {true, false}) {
        // Moving from 50 to 51 leaves old row 50 outside the new paddle's rows, and moving to 49
        // leaves row 90, so the paddle's outermost rows must already be blank for the screens to
        // match.
        for (const int next : {49, 51}) {
            SCOPED_TRACE(std::string(side ? "left" : "right") + " to " + std::to_string(next));
            screen.clear();
            show::paddle(side, next);
            const auto alone = screen.bytes;
            screen.clear();
            show::paddle(side, 50);
            show::paddle(side, static_cast<std::uint16_t>(next));
            EXPECT_EQ(screen.bytes, alone);
        }
    }
}

TEST(Drawsnake, ClipsAtTheTopAndNeverWritesBufferRowZero) {
    struct Case {
        std::int16_t top;
        int firstRow;  // buffer rows written, with the ball row each starts from
        int lastRow;
    };
    // A ball covers rows top to top + 9, cut to start no higher than row 1: a top of -5 gives -5
    // to 4, leaving 1 to 4.
    const Case cases[] = {
        {-5, 1, 4},      // ball rows 6..9 only
        {0, 1, 9},       // the ball's first row dropped
        {1, 1, 10},      // whole ball, starting on row 1
        {190, 190, 199},
        {-10, 0, -1},    // nothing at all
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("top " + std::to_string(k.top));
        HeadlessMachine m;
        show::initgraphics();
        auto& buffer = m.pc().heap;
        // Filled after initgraphics, so that nothing written during set-up is counted as the
        // snake's.
        buffer.bytes.fill(kMarker);
        show::drawsnake(15, k.top);
        const auto expected = k.firstRow <= k.lastRow ? block(15, k.firstRow, 24, k.lastRow) : std::set<std::uint16_t>{};
        EXPECT_EQ(writtenOffsets(buffer), expected);
        for (int r = k.firstRow; r <= k.lastRow; ++r) {
            // The ball sits 3 rows and 3 columns inside its picture: with a top of -5, buffer row
            // 1 must hold picture row 9.
            for (int c = 0; c < 10; ++c) EXPECT_EQ(at(buffer, 15 + c, r), show::dot_data[r - k.top + 3][c + 3]);
        }
        // Row 204 reaches past offset 65,535, so the hidden rows are covered as well as the
        // visible ones.
        EXPECT_FALSE(anyLit(m.pc().graphics, 0, 0, 319, 204)) << "the screen is not touched";
    }
}
