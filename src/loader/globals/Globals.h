#pragma once

#include <cstdint>

#include "runtime/dos/FarPtr.h"
#include "lang/OneBased.h"

namespace show {

struct SnakeRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// The variable area shared by every scene. The runtime clears it before
// anything runs, and some scenes rely on those zeros.
//
// What each one holds, by the step that uses it. Only vptr, vseg and snake, and the start-up
// zeros of t, count and vy, carry from one step into a later one.
//   x      ponggame: column 0..50 of the READY! banner; orbitdots: the dot's column offset from the centre;
//          showcredits: column of the coloured words; textbreakout: the ball's column, 42 at the start
//   y      ponggame: row 0..11 of the banner; orbitdots: the dot's row offset from the centre;
//          textbreakout: the ball's row, 23 at the start
//   a      snakeintro: column of the buffer clear; ponggame: the ball's column step, -1 at each serve;
//          textbreakout: the ball's column step, -1 at the start
//   b      snakeintro: row of the window copy and clear; ponggame: the ball's row step, -1 at each serve;
//          textbreakout: the ball's row step, +1 at the start
//   w      warning: the key read; initgraphics: colour 0..22; snakeintro: ball 1..5; ponggame: lives left, 5
//          down to 0; gameover: screen row 0..199 of a melt pass; orbitdots: logo row 0..49, then dot 0..4;
//          showcredits: asterisk 1..80, then cell 0..1999; textbreakout: the paddle's middle column, 40, in 3..77
//   t      orbitdots: the phase, 256 a turn, 51 on before each dot; starts from the start-up 0
//   del    orbitdots: the wait after each frame, in ms
//   count  orbitdots: the frame number, from the start-up 0 and never reset
//   rad    snakeintro: the path flag, 1.0 until a ball turns at (79, 20), then 0; orbitdots: the radius factor
//   dr     orbitdots: rad's change per frame in stage 7
//   sx sy  ponggame: the ball's left and top
//   py     ponggame: the player's paddle top, kept across rounds; gameover: row 0..199 of the blanked strip
//   cy     ponggame: the computer's paddle top, kept across rounds; gameover: strip column 314..319, then pass 1..175
//   c      ponggame: the last key read
//   vy     ponggame: the player's paddle velocity, from the start-up 0 and never reset, so it runs across rounds
//   vptr   the off-screen buffer initgraphics obtains, never freed
//   vseg   its segment, through which initgraphics, snakeintro and drawsnake address it
//   stage  orbitdots: the timeline's stage, 1, 9, 2, 3, 5, 6 or 7
//   snake  snakeintro: balls 1..5 in buffer coordinates; ponggame: each x finds one parked life
struct Globals {
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::uint16_t w = 0;
    std::uint8_t t = 0;
    std::uint16_t del = 0;
    std::uint16_t count = 0;
    double rad = 0;
    double dr = 0;
    std::int16_t sx = 0;
    std::int16_t sy = 0;
    std::int16_t py = 0;
    std::int16_t cy = 0;
    std::uint8_t c = 0;
    std::int16_t vy = 0;
    FarPtr vptr;
    std::uint16_t vseg = 0;
    std::uint8_t stage = 0;
    OneBased<SnakeRecord, 5> snake{};
};

extern Globals globals;

// The scenes use the variables by their short names.
inline std::int8_t& x = globals.x;
inline std::int8_t& y = globals.y;
inline std::int16_t& a = globals.a;
inline std::int16_t& b = globals.b;
inline std::uint16_t& w = globals.w;
inline std::uint8_t& t = globals.t;
inline std::uint16_t& del = globals.del;
inline std::uint16_t& count = globals.count;
inline double& rad = globals.rad;
inline double& dr = globals.dr;
inline std::int16_t& sx = globals.sx;
inline std::int16_t& sy = globals.sy;
inline std::int16_t& py = globals.py;
inline std::int16_t& cy = globals.cy;
inline std::uint8_t& c = globals.c;
inline std::int16_t& vy = globals.vy;
inline FarPtr& vptr = globals.vptr;
inline std::uint16_t& vseg = globals.vseg;
inline std::uint8_t& stage = globals.stage;
inline OneBased<SnakeRecord, 5>& snake = globals.snake;

// What the runtime does at start-up: every variable back to zero.
void clearGlobals();

}  // namespace show
