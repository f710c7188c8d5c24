/*
 * Copies the ball and paddle pictures row by row: drawsnake draws into the off-screen buffer at
 * vseg, which must exist by then, and the others write to the visible screen.
 */
#include "graphics/sprites.h"

#include "data/morepics.h"
#include "graphics/VideoMemory.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/System.h"

namespace show {

namespace {
constexpr std::uint16_t kDotRowBytes = 16;
constexpr std::uint16_t kDot2RowBytes = 13;
constexpr std::uint16_t kLeftPaddleRowBytes = 11;  // Quirk: sprite column 11 is never drawn on the left
constexpr std::uint16_t kRightPaddleEdge = 318;    // screen column of sprite column 0; 319 stays untouched
constexpr std::uint16_t kSnakeRowBytes = 10;
}  // namespace

void dot(std::uint16_t left, std::uint16_t top) {
    for (int r = 0; r <= 15; ++r) Move(dot_data[r][0], screenAt(pixelOffset(left, top + r)), kDotRowBytes);
}

void dot2(std::uint16_t left, std::uint16_t top) {
    for (int r = 3; r <= 12; ++r) Move(dot_data[r][0], screenAt(pixelOffset(left + 2, top + r)), kDot2RowBytes);
}

void nukedot(std::uint16_t left, std::uint16_t top) {
    for (int r = 0; r <= 15; ++r) {
        for (int c = 4; c <= 15; ++c) Mem(kScreenSegment, pixelOffset(left + c, top + r)) = 0;
    }
}

void paddle(bool side, std::uint16_t top) {
    if (side) {
        for (int r = 0; r <= 40; ++r) Move(paddle_data[r][0], screenAt(pixelOffset(0, top + r)), kLeftPaddleRowBytes);
        return;
    }
    for (int r = 0; r <= 40; ++r) {
        // Counting leftwards from column 318 mirrors the picture: c = 11 lands on column 307.
        for (int c = 0; c <= 11; ++c) Mem(kScreenSegment, pixelOffset(kRightPaddleEdge - c, top + r)) = paddle_data[r][c];
    }
}

void drawsnake(std::int16_t left, std::int16_t top) {
    for (int i = 0; i <= 9; ++i) {
        // The source starts at row 3, column 3 of the ball picture. With top = -4 the rows up to i
        // = 4 are skipped and i = 5 lands on buffer row 1.
        if (top + i > 0) Move(dot_data[i + 3][3], FarPtr{vseg, pixelOffset(left, top + i)}, kSnakeRowBytes);
    }
}

}  // namespace show
