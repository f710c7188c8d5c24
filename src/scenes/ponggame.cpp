// The pong rounds: the player's paddle on the left against a computer that
// never misses; each round costs one of the balls the snake intro parked.
#include "scenes/ponggame.h"

#include <cstdlib>

#include "data/morepics.h"
#include "graphics/VideoMemory.h"
#include "graphics/sprites.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "runtime/dos/System.h"

namespace show {

namespace {

constexpr std::uint16_t kRounds = 5;
constexpr std::int16_t kPaddleStart = 50;
constexpr int kBannerLeft = 130;
constexpr int kBannerTop = 80;
constexpr std::uint16_t kBannerMs = 750;
constexpr std::uint16_t kFrameMs = 5;
constexpr std::int16_t kServeColumn = 160;
constexpr std::int16_t kServeRowBase = 50;
constexpr std::uint16_t kServeRowRange = 100;
constexpr std::int16_t kKeyStep = 40;
constexpr std::int16_t kSpeedLimit = 200;
constexpr std::int16_t kTopLimit = 1;
constexpr std::int16_t kBottomLimit = 160;
constexpr std::int16_t kLifeRow = 190;
constexpr std::int16_t kLifeShift = 36;  // snake x + 40 is the parked ball; nukedot clears from left + 4
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanDown = 80;

void fillBanner(bool show) {
    ForTo(y, 0, 11, [show] {
        ForTo(x, 0, 50, [show] {
            Mem(kScreenSegment, pixelOffset(kBannerLeft + x, kBannerTop + y)) = show ? ready[y][x] : 0;
        });
    });
}

void readControls() {
    if (!KeyPressed()) return;
    c = ReadKey();
    if (c != 0) return;  // a plain character, even 'H' or 'P', is read and ignored
    c = ReadKey();
    if (c == kScanUp) {
        if (vy > 0) vy = 0;
        vy = static_cast<std::int16_t>(vy - kKeyStep);
    }
    if (c == kScanDown) {
        if (vy < 0) vy = 0;
        vy = static_cast<std::int16_t>(vy + kKeyStep);
    }
    if (vy > kSpeedLimit) vy = kSpeedLimit;
    if (vy < -kSpeedLimit) vy = -kSpeedLimit;
    c = 0;
}

void playFrame() {
    // Quirk: the paddles are drawn where the last frame left them, one frame behind the tests below.
    paddle(true, static_cast<std::uint16_t>(py));
    paddle(false, static_cast<std::uint16_t>(cy));
    if (cy - 5 < sy) ++cy;
    if (cy + 30 > sy) --cy;
    if (vy != 0) py = static_cast<std::int16_t>(py + vy / std::abs(vy));
    if (py < kTopLimit) py = kTopLimit;
    if (py > kBottomLimit) py = kBottomLimit;
    if (vy < 0) ++vy;
    if (vy > 0) --vy;
    readControls();
    dot2(static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy));
    sx = static_cast<std::int16_t>(sx + a);
    sy = static_cast<std::int16_t>(sy + b);
    if (sy < 1) b = 1;
    if (sy > 170) b = -1;
    if (sx < 9 && std::abs(py + 12 - sy) < 25) a = 1;
    // Quirk: the right side always returns the ball; the computer's paddle is only for show.
    if (sx > 293) a = -1;
    Delay(kFrameMs);
    nukedot(static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy));
}

}  // namespace

void ponggame() {
    w = kRounds;
    py = kPaddleStart;
    cy = kPaddleStart;
    while (KeyPressed()) ReadKey();
    do {
        nukedot(static_cast<std::uint16_t>(snake[6 - w].x + kLifeShift), kLifeRow);
        --w;
        fillBanner(true);
        Delay(kBannerMs);
        fillBanner(false);
        // Quirk: the serve resets the ball but not vy, so a push still running when the last ball was lost carries on.
        sx = kServeColumn;
        sy = static_cast<std::int16_t>(Random(kServeRowRange) + kServeRowBase);
        a = -1;
        b = -1;
        // Quirk: the round ends on position alone, even when the paddle returns the ball as it reaches sx 5.
        do {
            playFrame();
        } while (sx >= 6);
    } while (w != 0);
}

}  // namespace show
