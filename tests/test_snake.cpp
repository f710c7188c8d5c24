/*
 * Checks the snake intro by the waits it makes, by the screen after its first frame and by the
 * screen once the balls have parked. The first two tests run the scene in process on a
 * HeadlessMachine; the third runs the whole loader and reads its snapshot file. All rest on one
 * timetable, so a changed wait also moves the 625 ms and 6,410 ms marks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data/morepics.h"
#include "graphics/Screen.h"
#include "loader/globals/Globals.h"
#include "scenes/snakeintro.h"
#include "support/HeadlessMachine.h"
#include "support/Process.h"

using testing_support::HeadlessMachine;
using testing_support::NoteWaits;
using testing_support::readFile;
using testing_support::runLoader;
using testing_support::TempDir;

namespace {

void graphicsThenSnake() {
    show::initgraphics();
    show::snakeintro();
}

// What the screen holds when the snake has parked: both paddles at top 50, five balls on row 190.
std::array<std::uint8_t, 65536> parkedPicture() {
    std::array<std::uint8_t, 65536> s{};
    for (int r = 0; r <= 40; ++r) {
        for (int c = 0; c <= 10; ++c) s[(50 + r) * 320 + c] = show::paddle_data[r][c];
        // The right paddle is mirrored: c = 0 lands in column 318 and c = 11 in 307, so column 319
        // stays 0.
        for (int c = 0; c <= 11; ++c) s[(50 + r) * 320 + 318 - c] = show::paddle_data[r][c];
    }
    for (int ball = 0; ball < 5; ++ball) {
        for (int r = 0; r < 10; ++r) {
            // Takes the ten by ten cells from row and column 3 on; the last ball covers columns
            // 290 to 299.
            for (int c = 0; c < 10; ++c) s[(190 + r) * 320 + 238 + 13 * ball + c] = show::dot_data[r + 3][c + 3];
        }
    }
    return s;
}

}  // namespace

TEST(SnakeIntro, WaitsFollowTheEntryTimetable) {
    // Per frame, the waits of the balls still above the edge, then the frame's 5 ms.
    std::vector<std::uint16_t> expected;
    auto frames = [&](int n, std::vector<std::uint16_t> waits) {
        for (int i = 0; i < n; ++i) expected.insert(expected.end(), waits.begin(), waits.end());
    };
    frames(2, {30, 30, 30, 30, 5});
    frames(9, {30, 30, 30, 5});
    frames(9, {30, 30, 5});
    frames(1, {1000, 30, 5});
    frames(8, {30, 5});
    // The lines above make 2 + 9 + 9 + 1 + 8 = 29 frames.
    frames(610 - 29, {5});

    HeadlessMachine m({}, NoteWaits::Yes);
    ASSERT_EQ(m.run(graphicsThenSnake), 0);
    std::vector<std::uint16_t> waits;
    for (std::size_t i = 1; i < m.waits().size(); ++i) waits.push_back(m.waits()[i].ms);
    EXPECT_EQ(waits, expected);
    // The frames add up to 250 + 855 + 585 + 1035 + 280 + 2905 = 5910 ms.
    EXPECT_EQ(m.machine.nowMs(), 500u + 5910u);

    const std::array<std::pair<int, int>, 5> parked = {{{198, 190}, {211, 190}, {224, 190}, {237, 190}, {250, 190}}};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(show::snake[k].x, parked[k - 1].first) << "ball " << k;
        EXPECT_EQ(show::snake[k].y, parked[k - 1].second) << "ball " << k;
    }
    EXPECT_EQ(show::rad, 0.0);
    EXPECT_EQ(show::w, 5);
}

TEST(SnakeIntro, FirstFrameShowsOneRowOfTheLeadingBall) {
    // Frame 1 ends at 625 ms; the run stops at frame 2's first wait.
    HeadlessMachine m(HeadlessMachine::withKeys("", 625));
    ASSERT_EQ(m.run(graphicsThenSnake), 124);
    const auto& screen = m.pc().graphics;
    for (int row = 0; row < 200; ++row) {
        for (int column = 0; column < 320; ++column) {
            const bool paddle = row >= 50 && row <= 90 && (column <= 10 || (column >= 307 && column <= 318));
            if (paddle) continue;
            const std::uint8_t v = screen[static_cast<std::uint16_t>(row * 320 + column)];
            // Row 12 is the last of the ball's ten rows, so its top is still at row -8.
            const std::uint8_t expected = row == 1 && column >= 55 && column <= 64 ? show::dot_data[12][column - 55 + 3] : 0;
            ASSERT_EQ(v, expected) << "column " << column << " row " << row;
        }
    }
    // Without this, a blank screen would pass if that dot_data row held only zeros.
    EXPECT_NE(screen[1 * 320 + 57], 0);
}

TEST(SnakeIntro, TheBallsParkAlongTheBottomAndThePaddlesStayWhole) {
    // The snake ends at 6,410 ms: the next runtime call, the pong's key check, takes the snapshot.
    TempDir dir;
    // The limit lies 1 ms past the snapshot, so the run gets that far before ending with 124.
    const auto run = runLoader({"--headless", "--keys", "0:enter", "--snap", "6410:" + dir.path("s.bin"), "--max-ms", "6411"});
    ASSERT_EQ(run.exitCode, 124) << run.err;
    const std::string bin = readFile(dir.path("s.bin"));
    ASSERT_EQ(bin.size(), 65536u);
    const auto expected = parkedPicture();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Where char is signed, bytes above 127 compare equal only after the cast.
        ASSERT_EQ(static_cast<std::uint8_t>(bin[i]), expected[i]) << "column " << i % 320 << " row " << i / 320;
    }
}
