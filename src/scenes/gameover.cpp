// The game-over words over the last pong screen, then the melt that shifts
// random rows left until the screen is black.
#include "scenes/gameover.h"

#include <array>

#include "graphics/VideoMemory.h"
#include "graphics/font.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {

namespace {

struct Letter {
    char code;
    std::uint16_t x;
};

constexpr std::uint8_t kTextColor = 4;  // drawn in palette colour 9
constexpr std::uint16_t kBigRow = 10;   // in 4-pixel units
// "You suck!": x of each enlarged letter in 4-pixel units, letters in drawing order.
constexpr std::array<Letter, 8> youSuck{{
    {'Y', 13}, {'o', 19}, {'u', 27}, {'s', 37}, {'u', 44}, {'c', 51}, {'k', 57}, {'!', 62},
}};
// The small lines: x in pixels, each set hand-spaced. Quirk: every line ends one row lower than it starts.
constexpr std::array<Letter, 6> goPlay{{{'G', 95}, {'o', 103}, {'p', 115}, {'l', 122}, {'a', 128}, {'y', 136}}};
constexpr std::array<Letter, 11> wolfenstein{{
    {'W', 151}, {'o', 158}, {'l', 165}, {'f', 172}, {'e', 179}, {'n', 186},
    {'s', 195}, {'t', 201}, {'e', 208}, {'i', 214}, {'n', 219},
}};
constexpr std::array<Letter, 11> orSomething{{
    {'o', 115}, {'r', 122}, {'s', 133}, {'o', 139}, {'m', 148}, {'e', 156},
    {'t', 162}, {'h', 168}, {'i', 175}, {'n', 181}, {'g', 189},
}};
constexpr std::array<Letter, 3> ellipsis{{{'.', 193}, {'.', 197}, {'.', 201}}};

constexpr std::uint16_t kMeltPasses = 175;
constexpr std::uint16_t kMeltStep = 5;       // pixels a moved row shifts left
constexpr std::uint16_t kMeltRowBytes = 315;  // columns 5..319 move to 0..314

template <std::size_t N>
void smallLine(const std::array<Letter, N>& letters, std::uint16_t row) {
    for (const Letter& l : letters) putchar(static_cast<std::uint8_t>(l.code), l.x, row, kTextColor);
}

}  // namespace

void gameover() {
    for (const Letter& l : youSuck) bigchar(static_cast<std::uint8_t>(l.code), l.x, kBigRow, kTextColor);
    smallLine(goPlay, 100);
    smallLine(wolfenstein, 101);
    smallLine(orSomething, 114);
    smallLine(ellipsis, 115);
    Delay(1000);
    // Quirk: six columns, one more than the melt leaves unmoved; the right paddle loses columns 314..318 at once.
    ForTo(cy, 314, 319, [] { ForTo(py, 0, 199, [] { Mem(kScreenSegment, pixelOffset(cy, py)) = 0; }); });
    // Quirk: the generator is still unseeded here, so the melt runs the same way every time.
    ForTo(cy, 1, kMeltPasses, [] {
        ForTo(w, 0, 199, [] {
            if (Random(2) == 1) Move(screenAt(pixelOffset(kMeltStep, w)), screenAt(pixelOffset(0, w)), kMeltRowBytes);
        });
        Delay(1);
    });
}

}  // namespace show
