#pragma once

#include <cstdint>

namespace show {

// One character of the BIOS 8x8 set; only lit pixels are written, in colour color + 5 (8-bit).
// The glyph's top row lands one row below y: row y itself is never written.

// Natural size: font pixel (r, k) at column x + k, row y + r + 1.
void putchar(std::uint8_t c, std::uint16_t x, std::uint16_t y, std::uint8_t color);
// Four times enlarged; x and y count in units of 4 pixels.
void bigchar(std::uint8_t c, std::uint16_t x, std::uint16_t y, std::uint8_t color);

}  // namespace show
