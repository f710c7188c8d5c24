// The orbiting dots: five balls circle the middle of the screen on a timeline
// of stages; the logo appears at frame 2000 and the last stage waits for a key.
#include "scenes/orbitdots.h"

#include <cmath>

#include "data/aqopic.h"
#include "data/morepics.h"
#include "graphics/VideoMemory.h"
#include "graphics/sprites.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {

namespace {

constexpr int kCentreLeft = 160;
constexpr int kCentreTop = 90;
constexpr std::uint8_t kPhaseStep = 51;  // 256 steps a turn, about a fifth of a turn between dots
constexpr int kLogoLeft = 120;
constexpr int kLogoTop = 70;
constexpr std::uint16_t kLogoDrawnBytes = 93;  // Quirk: the picture's last column is never drawn

void discardKeys() {
    while (KeyPressed()) ReadKey();
}

void counterEvents() {
    switch (count) {
        case 1: stage = 1; break;
        case 1000: stage = 9; break;
        case 1001: stage = 2; break;
        case 2000: stage = 3; break;
        case 3001: stage = 5; break;
        case 3500: stage = 6; break;
        case 3800: stage = 7; break;
        case 3802: --count; break;  // from here on the counter stands at 3801
        default: break;
    }
}

// Byte by byte, not with Move: no runtime call in between, so the frame's first one already finds the whole logo.
void drawLogo() {
    ForTo(w, 0, 49, [] {
        for (int i = 0; i < kLogoDrawnBytes; ++i) Mem(kScreenSegment, pixelOffset(kLogoLeft + i, kLogoTop + w)) = aqopic[w][i];
    });
}

void stageAction() {
    switch (stage) {
        case 1:
            del = static_cast<std::uint16_t>(9 - count / 100);
            if (count < 751) rad = count / 700.0 + 0.15;
            break;
        case 9: del = 2; break;
        case 2:
            if (count < 1700) {
                if (rad > 0.3) {
                    rad = rad - 0.002;
                } else if (rad > 0.2) {
                    rad = rad - 0.001;
                }
            } else {
                del = 1;
                if (rad < 1.0) rad = rad + 0.002;
            }
            if (count > 2300) del = 2;
            if (count > 2900) del = 3;
            break;
        case 3:
            drawLogo();
            stage = 2;
            break;
        case 5: del = static_cast<std::uint16_t>(3 + count % 2); break;
        case 6:
            del = 5;
            discardKeys();
            break;
        case 7:
            rad = rad + dr;
            if (rad < 0.9) dr = 0.01;
            if (rad > 1.1) dr = -0.01;
            break;
        default: break;
    }
}

void placeDot() {
    t = static_cast<std::uint8_t>(t + kPhaseStep);
    x = static_cast<std::int8_t>(table[t % 128]);
    y = static_cast<std::int8_t>(table[(t + 64) % 128]);
    if (t >= 128) x = static_cast<std::int8_t>(-x);
    if (t >= 64 && t <= 191) y = static_cast<std::int8_t>(-y);
    x = static_cast<std::int8_t>(std::lround(x * rad));
    y = static_cast<std::int8_t>(std::lround(y * rad));
    // Quirk: a dot above the top edge arrives as a 16-bit wrapped row and lands at the segment's end.
    dot(static_cast<std::uint16_t>(kCentreLeft + x), static_cast<std::uint16_t>(kCentreTop + y));
}

}  // namespace

void orbitdots() {
    discardKeys();
    for (std::uint32_t offset = 0; offset < 64000; ++offset) Mem(kScreenSegment, static_cast<std::uint16_t>(offset)) = 0;
    rad = 0;
    dr = 0.015;
    for (;;) {
        ++count;
        counterEvents();
        stageAction();
        ForTo(w, 0, 4, [] { placeDot(); });
        Delay(del);
        if (stage == 7 && KeyPressed()) break;
    }
    ReadKey();
}

}  // namespace show
