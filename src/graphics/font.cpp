/*
 * Draws characters straight into mode 13h memory from the BIOS font: fontRow fetches one row byte,
 * and putchar and bigchar walk its bits from left to right, at single and fourfold size.
 */
#include "graphics/font.h"

#include "graphics/VideoMemory.h"
#include "runtime/dos/System.h"

namespace show {

namespace {
constexpr std::uint8_t kColorShift = 5;  // the font colours start 5 entries above the argument
constexpr int kBigScale = 4;

std::uint8_t fontRow(std::uint8_t c, int r) {
    return Mem(kBiosSegment, static_cast<std::uint16_t>(kBiosFontOffset + c * 8 + r));
}
}  // namespace

void putchar(std::uint8_t c, std::uint16_t x, std::uint16_t y, std::uint8_t color) {
    const auto ink = static_cast<std::uint8_t>(color + kColorShift);
    for (int r = 0; r <= 7; ++r) {
        std::uint8_t bits = fontRow(c, r);
        for (int k = 0; k <= 7; ++k) {
            // The top bit is the leftmost pixel still to draw, so a row byte of 0x81 lights k = 0
            // and k = 7.
            if (bits > 127) Mem(kScreenSegment, pixelOffset(x + k, y + r + 1)) = ink;
            bits = static_cast<std::uint8_t>(bits << 1);
        }
    }
}

void bigchar(std::uint8_t c, std::uint16_t x, std::uint16_t y, std::uint8_t color) {
    const auto ink = static_cast<std::uint8_t>(color + kColorShift);
    for (int r = 0; r <= 7; ++r) {
        std::uint8_t bits = fontRow(c, r);
        for (int k = 0; k <= 7; ++k) {
            if (bits > 127) {
                for (int e = 0; e <= 3; ++e) {
                    for (int f = 0; f <= 3; ++f) {
                        // With x = 2 and y = 3, font pixel (0, 0) fills columns 8..11 and rows
                        // 16..19.
                        Mem(kScreenSegment, pixelOffset(kBigScale * (x + k) + f, kBigScale * (y + r + 1) + e)) = ink;
                    }
                }
            }
            bits = static_cast<std::uint8_t>(bits << 1);
        }
    }
}

}  // namespace show
