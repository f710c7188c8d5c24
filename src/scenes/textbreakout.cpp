// Text-mode breakout: an "o" bounces over the credits and knocks out every
// character it hits, sounding a tone for each; a paddle of five "x" follows it.
#include "scenes/textbreakout.h"

#include <cstdint>
#include <optional>

#include "adlib/Adlib.h"
#include "graphics/VideoMemory.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "runtime/dos/System.h"

namespace show {
namespace {

constexpr int kColumns = 80;
constexpr int kCells = 80 * 25;
constexpr int kPaddleRow = 25;
constexpr int kLastFieldRow = 24;
constexpr int kLastFieldColumn = 79;
constexpr std::int32_t kHzPerCharacterCode = 50;
constexpr std::uint16_t kFrameMs = 20;

// The character byte of the cell a position names. The index is one linear
// number, so column 0 is the last cell of the row above and column 81 the
// first of the row below; outside the 2,000 cells it names no cell.
std::optional<std::uint16_t> cellOffset(int column, int row) {
    const int index = (row - 1) * kColumns + (column - 1);
    if (index < 0 || index >= kCells) return std::nullopt;
    return static_cast<std::uint16_t>(2 * index);
}

// A position that names no cell reads as empty.
std::uint8_t cellCharacter(int column, int row) {
    const auto offset = cellOffset(column, row);
    return offset ? Mem(kTextSegment, *offset) : 0;
}

bool isBrick(int column, int row) { return cellCharacter(column, row) != 0; }

bool inField(int column, int row) { return row >= 1 && row <= kLastFieldRow && column >= 1 && column <= kLastFieldColumn; }

// Sounds the cell's tone and knocks it out; the attribute stays.
void hit(int column, int row) {
    ADLSound(kHzPerCharacterCode * cellCharacter(column, row));
    if (const auto offset = cellOffset(column, row)) Mem(kTextSegment, *offset) = 0;
}

void cornerTest() {
    if (inField(x + a, y + b) && isBrick(x + a, y + b)) {
        hit(x + a, y + b);
        a = static_cast<std::int16_t>(-a);
        b = static_cast<std::int16_t>(-b);
    }
}

}  // namespace

void breakoutframe() {
    const bool cornerFirst = Random(2) == 0;
    if (cornerFirst) cornerTest();

    // Quirk: the cell is read before the bounds, so the floor bounce reads the paddle row.
    if (isBrick(x, y + b) || y + b < 1 || y + b > kLastFieldRow) {
        hit(x, y + b);
        b = static_cast<std::int16_t>(-b);
    }
    // Quirk: the right wall is column 80, read and knocked out; the left wall reads column 80 of the row above.
    if (isBrick(x + a, y) || x + a < 1 || x + a > kLastFieldColumn) {
        hit(x + a, y);
        a = static_cast<std::int16_t>(-a);
    }
    cornerTest();

    x = static_cast<std::int8_t>(x + a);
    y = static_cast<std::int8_t>(y + b);

    GotoXY(static_cast<std::uint8_t>(w - 2), kPaddleRow);
    Write("     ");
    // Quirk: the paddle follows the moved column before the clamp below.
    w = static_cast<std::uint16_t>(x);
    if (w < 3) w = 3;
    if (w > 77) w = 77;
    GotoXY(static_cast<std::uint8_t>(w - 2), kPaddleRow);
    Write("xxxxx");

    if (x < 1) x = 1;
    if (y < 1) y = 1;

    // Quirk: off the screen (column 81) GotoXY is ignored and the "o" lands at the cursor.
    GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    Write("o");
    Delay(kFrameMs);
    if (const auto offset = cellOffset(x, y)) Mem(kTextSegment, *offset) = 0;
    AdlNoSound();
}

void textbreakout() {
    w = 40;
    x = 42;
    y = 23;
    a = -1;
    b = 1;
    while (!KeyPressed()) breakoutframe();
    GotoXY(static_cast<std::uint8_t>(w - 2), kPaddleRow);
    Write("     ");
}

}  // namespace show
