/*
 * Checks the constant pictures and the lookup table by their properties: symmetry, value ranges,
 * blank borders and extent. Only the small banner is compared cell by cell with a drawing. The
 * tests just read the data, so they share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "data/aqopic.h"
#include "data/morepics.h"

using show::aqopic;
using show::dot_data;
using show::paddle_data;
using show::ready;
using show::table;

TEST(DotData, IsASymmetricBallInABlackFrame) {
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            const int v = dot_data[r][c];
            // The three mirrors, top to bottom, left to right and across the diagonal, tie up to
            // eight pixels together, so one changed pixel needs its partners changed as well.
            EXPECT_EQ(v, dot_data[15 - r][c]);
            EXPECT_EQ(v, dot_data[r][15 - c]);
            EXPECT_EQ(v, dot_data[c][r]);
            const bool inBall = r >= 3 && r <= 12 && c >= 3 && c <= 12;
            if (!inBall) {
                EXPECT_EQ(v, 0);
            }
            EXPECT_LE(v, 9);
        }
    }
    // The 10x10 square's corners are blank, every other pixel of it is shaded, the centre brightest.
    for (const auto& [r, c] : {std::pair{3, 3}, {3, 12}, {12, 3}, {12, 12}}) EXPECT_EQ(dot_data[r][c], 0);
    EXPECT_EQ(dot_data[3][4], 1);
    // By symmetry this also fixes the other three centre pixels, (7,8), (8,7) and (8,8).
    EXPECT_EQ(dot_data[7][7], 9);
}

TEST(PaddleData, BlankEndRowsAndBulgesOnTheOuterSide) {
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(paddle_data[0][c], 0);
        EXPECT_EQ(paddle_data[40][c], 0);
    }
    for (int r = 0; r <= 40; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        // Row 20 is the middle of the 41 rows and mirrors onto itself.
        EXPECT_EQ(paddle_data[r], paddle_data[40 - r]);
        for (int c = 0; c < 12; ++c) {
            const int v = paddle_data[r][c];
            EXPECT_TRUE(v == 0 || (v >= 11 && v <= 22));
        }
        // The two ranges mirror each other, since 40 - 4 is 36 and 40 - 8 is 32. Column 0 is lit
        // only there, while column 11 is lit along the whole of rows 4 to 36.
        const bool bulge = (r >= 4 && r <= 8) || (r >= 32 && r <= 36);
        EXPECT_EQ(paddle_data[r][0] != 0, bulge);
        EXPECT_EQ(paddle_data[r][11] != 0, r >= 4 && r <= 36);
    }
}

TEST(Ready, MatchesTheBannerPictureRowByRow) {
    const std::array<std::string, 12> picture = {
        "...................................................",
        "...................................................",
        "...................................................",
        "..######...######...###...#####....##..##.....###..",
        "..##...##..##......##.##..##..##...##..##.....###..",
        "..##...##..##.....##...##.##...##..##..##....###...",
        "..##..###..#####..##...##.##...##...####.....##....",
        "..#####....##.....#######.##...##....##......#.....",
        "..##.###...##.....##...##.##..##.....##............",
        "..##..###..######.##...##.#####......##.....#......",
        "...................................................",
        "...................................................",
    };
    for (int r = 0; r < 12; ++r) {
        std::string row;
        for (int c = 0; c < 51; ++c) {
            // The next line draws every value but 22 as a dot, so a stray value has to be caught
            // here.
            ASSERT_TRUE(ready[r][c] == 0 || ready[r][c] == 22);
            row += ready[r][c] == 22 ? '#' : '.';
        }
        EXPECT_EQ(row, picture[r]) << "row " << r;
    }
}

TEST(Table, IsHalfASineScaledTo80) {
    // Index 0 pairs with 127 and 63 with 64, so the rise checked below for the first half implies
    // a matching fall in the second.
    for (int i = 0; i < 128; ++i) EXPECT_EQ(table[i], table[127 - i]) << "index " << i;
    for (int i = 1; i < 64; ++i) EXPECT_GE(table[i], table[i - 1]) << "index " << i;
    EXPECT_EQ(table[0], 0);
    for (int i = 60; i <= 67; ++i) EXPECT_EQ(table[i], 80);
    EXPECT_EQ(*std::max_element(table.begin(), table.end()), 80);
    // 80 * sin(pi * 16 / 127) is about 30.8 and rounds to 31; index 48 gives about 74.2, hence 74.
    EXPECT_EQ(table[16], 31);
    EXPECT_EQ(table[48], 74);
}

TEST(Aqopic, UsesTheLogoColoursAndFillsThePicture) {
    int lit = 0;
    // The bounds start inside out, so a picture with no lit pixel fails the extent checks.
    int top = 50, bottom = -1, left = 94, right = -1;
    for (int r = 0; r < 50; ++r) {
        for (int c = 0; c < 94; ++c) {
            const int v = aqopic[r][c];
            ASSERT_LE(v, 10) << "row " << r << " column " << c;
            if (v == 0) continue;
            ++lit;
            top = std::min(top, r);
            bottom = std::max(bottom, r);
            left = std::min(left, c);
            right = std::max(right, c);
        }
    }
    // The letters span the picture; the never-drawn last column holds nothing of them.
    EXPECT_LE(top, 2);
    EXPECT_GE(bottom, 47);
    EXPECT_LE(left, 2);
    EXPECT_LE(right, 92);
    EXPECT_GE(right, 89);
    // More than 1550 lit pixels, a third of the 50 rows by 93 columns.
    EXPECT_GT(lit, 50 * 93 / 3);
}
