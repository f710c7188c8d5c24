// The snake intro: five balls slide in from above, run a fixed path and park
// along the bottom edge as the player's lives.
#include "scenes/snakeintro.h"

#include "graphics/VideoMemory.h"
#include "graphics/sprites.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Crt.h"
#include "lang/ForLoop.h"
#include "lang/OneBased.h"
#include "runtime/dos/System.h"

namespace show {

namespace {

constexpr std::int16_t kStartColumn = 15;
constexpr std::int16_t kStartRowStep = -9;  // ball k starts on row -9 * k
constexpr std::int16_t kParkRow = 190;
// Buffer column where each ball parks on row 190, balls 1..5.
constexpr OneBased<std::int16_t, 5> parkColumn{{198, 211, 224, 237, 250}};

// The follow window around ball 1: rows y1 - 40 .. y1 + 40; 90 bytes copied from
// buffer column x1 - 40 to screen column x1, buffer columns x1 - 40 .. x1 + 45 cleared.
constexpr int kWindowRows = 40;
constexpr int kWindowLeft = 40;
constexpr int kCopyBytes = 90;
constexpr int kClearRight = 45;

void stepBall(std::uint16_t k) {
    std::int16_t& bx = snake[k].x;
    std::int16_t& by = snake[k].y;
    if (by >= -45 && by <= -17) {
        ++by;
        Delay(30);
    } else if (by == -16) {
        ++by;
        // Quirk: only ball 4 waits, and the whole train stands still for that second.
        if (k == 4) Delay(1000);
    } else if ((by >= -15 && by <= 19) || (by >= 21 && by <= 40)) {
        if (bx == 15 || bx == 79) {
            ++by;
        } else if (bx == 101) {
            --by;
        }
    } else if (by == 20) {
        if (bx == 15) {
            ++by;
        } else if (bx == 79) {
            rad = 0;
            ++by;
        } else if (bx >= 80 && bx <= 101) {
            --bx;
        }
    } else if (by >= 41 && by <= 130) {
        // Quirk: the path crosses itself at (79, 41); rad tells the first pass from the second.
        if (bx >= 15 && bx <= 100) {
            if (rad == 1.0) {
                ++bx;
            } else {
                ++by;
            }
        } else if (bx == 101) {
            --by;
        }
    } else if (by == 131) {
        if (bx < 269) {
            ++bx;
        } else {
            ++by;
        }
    } else if (by >= 132 && by <= 189) {
        if (bx == 269) ++by;
    } else if (by == kParkRow) {
        if (bx > parkColumn[k]) --bx;
    }
}

}  // namespace

void snakeintro() {
    paddle(false, 50);
    paddle(true, 50);
    for (std::uint16_t k = 1; k <= 5; ++k) {
        snake[k].x = kStartColumn;
        snake[k].y = static_cast<std::int16_t>(kStartRowStep * k);
    }
    rad = 1.0;
    do {
        ForTo(w, 1, 5, [] {
            stepBall(w);
            drawsnake(snake[w].x, snake[w].y);
        });
        Delay(5);
        const int x1 = snake[1].x;
        const int y1 = snake[1].y;
        // Quirk: the copy lands 40 columns right of the buffer, so the screen shows every ball shifted.
        ForTo(b, y1 - kWindowRows, y1 + kWindowRows, [x1] {
            for (int i = 0; i < kCopyBytes; ++i) {
                Mem(kScreenSegment, pixelOffset(x1 + i, b)) = Mem(vseg, pixelOffset(x1 - kWindowLeft + i, b));
            }
        });
        ForTo(b, y1 - kWindowRows, y1 + kWindowRows, [x1] {
            ForTo(a, x1 - kWindowLeft, x1 + kClearRight, [] { Mem(vseg, pixelOffset(a, b)) = 0; });
        });
    } while (!(snake[1].x == parkColumn[1] && snake[1].y == kParkRow));
}

}  // namespace show
