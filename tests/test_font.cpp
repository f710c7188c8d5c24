/*
 * Checks show::putchar and show::bigchar pixel by pixel against the font in the machine's ROM. The
 * tests draw on a fresh HeadlessMachine, then work out through glyphRow and lit which pixels the
 * glyph should light and compare them with the graphics segment. Because the expected shapes come
 * from the same ROM bytes, no picture of a letter is written down here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graphics/font.h"
#include "runtime/pc/Pc.h"
#include "support/HeadlessMachine.h"

using testing_support::HeadlessMachine;

namespace {

// Differs from the inks expected below (9, 5, 0 and 15), so an untouched pixel can be told from a
// drawn one, even one drawn in 0.
constexpr std::uint8_t kMarker = 0xEE;

std::uint8_t at(const pc::Segment& s, int column, int row) { return s[static_cast<std::uint16_t>(row * 320 + column)]; }

// A glyph is eight bytes, one for each row from the top, so code 65 starts 520 bytes into the
// font.
std::uint8_t glyphRow(const pc::Pc& p, std::uint8_t code, int row) {
    return p.rom[static_cast<std::uint16_t>(pc::kBiosFontOffset + code * 8 + row)];
}

// The shift binds before the mask: column 0 tests bit 7, the leftmost pixel, and column 3 tests
// bit 4.
bool lit(const pc::Pc& p, std::uint8_t code, int row, int column) { return (glyphRow(p, code, row) << column & 0x80) != 0; }

}  // namespace

TEST(Putchar, DrawsTheLitPixelsOneRowBelowY) {
    struct Case {
        char code;
        std::uint8_t color;
        std::uint8_t ink;
    };
    // The ink is the colour plus 5, kept in one byte: 4 gives 9, and 251 + 5 = 256 wraps to 0.
    const Case cases[] = {{'A', 4, 9}, {'g', 0, 5}, {'W', 251, 0}, {'.', 10, 15}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.code) + " colour " + std::to_string(k.color));
        HeadlessMachine m;
        auto& screen = m.pc().graphics;
        screen.bytes.fill(kMarker);
        show::putchar(static_cast<std::uint8_t>(k.code), 100, 60, k.color);
        // The window reaches about ten pixels beyond the 8 by 8 cell on each side, so a glyph that
        // is shifted or spills over fails too. With y at 60 the cell's first row is 61.
        for (int row = 50; row < 80; ++row) {
            for (int column = 90; column < 120; ++column) {
                const int r = row - 61;
                const int c = column - 100;
                const bool inCell = r >= 0 && r < 8 && c >= 0 && c < 8;
                const bool on = inCell && lit(m.pc(), static_cast<std::uint8_t>(k.code), r, c);
                ASSERT_EQ(at(screen, column, row), on ? k.ink : kMarker) << "column " << column << " row " << row;
            }
        }
    }
}

TEST(Putchar, ASpaceWritesNothing) {
    HeadlessMachine m;
    m.pc().graphics.bytes.fill(kMarker);
    show::putchar(' ', 100, 60, 4);
    for (std::uint8_t b : m.pc().graphics.bytes) ASSERT_EQ(b, kMarker);
}

// Position 13, 10 is in units of four pixels: the cell starts at column 13 * 4 = 52 and, again one
// row lower, at row (10 + 1) * 4 = 44. Each glyph pixel becomes a 4 by 4 block, so the cell is 32
// pixels wide and high.
TEST(Bigchar, FillsFourByFourBlocksOnTheFourPixelGrid) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    screen.bytes.fill(kMarker);
    show::bigchar('Y', 13, 10, 4);
    bool any = false;
    for (int row = 30; row < 90; ++row) {
        for (int column = 40; column < 100; ++column) {
            const bool inCell = column >= 52 && column <= 83 && row >= 44 && row <= 75;
            const bool on = inCell && lit(m.pc(), 'Y', (row - 44) / 4, (column - 52) / 4);
            any = any || on;
            ASSERT_EQ(at(screen, column, row), on ? 9 : kMarker) << "column " << column << " row " << row;
        }
    }
    // With a blank glyph the loop would pass without anything drawn.
    EXPECT_TRUE(any);
}

TEST(Bigchar, OverlappingLettersOnlyAddTheirLitPixels) {
    HeadlessMachine m;
    auto& screen = m.pc().graphics;
    show::bigchar('Y', 13, 10, 4);
    show::bigchar('o', 19, 10, 4);
    // Columns 76..83 are shared: a pixel there is lit when either letter lights it.
    for (int row = 44; row <= 75; ++row) {
        // These are the last two glyph columns of the first letter and the first two of the
        // second. If the second letter also painted its unlit pixels, it would erase parts of the
        // first.
        for (int column = 76; column <= 83; ++column) {
            const int r = (row - 44) / 4;
            const bool on = lit(m.pc(), 'Y', r, (column - 52) / 4) || lit(m.pc(), 'o', r, (column - 76) / 4);
            EXPECT_EQ(at(screen, column, row), on ? 9 : 0) << "column " << column << " row " << row;
        }
    }
}
