#pragma once

#include <cstdint>

namespace show {

// The ball and paddle sprites. Positions are the top-left corner of what is drawn;
// every offset is 16-bit and wraps, and nothing is clipped but drawsnake's top edge.

// The whole 16x16 ball picture to the screen.
void dot(std::uint16_t left, std::uint16_t top);
// Ball rows 3..12, columns 0..12, to the screen two pixels right of left.
void dot2(std::uint16_t left, std::uint16_t top);
// Clears columns left+4..left+15, rows top..top+15 of the screen.
void nukedot(std::uint16_t left, std::uint16_t top);
// A paddle at the left edge (side true, columns 0..10) or the right edge (mirrored, columns 307..318).
void paddle(bool side, std::uint16_t top);
// The 10x10 ball into the off-screen buffer; rows at or above buffer row 0 are skipped.
void drawsnake(std::int16_t left, std::int16_t top);

}  // namespace show
