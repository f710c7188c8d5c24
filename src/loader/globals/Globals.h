#pragma once

#include <cstdint>

#include "runtime/dos/FarPtr.h"
#include "runtime/dos/OneBased.h"

namespace show {

struct SnakeRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// The variable area shared by every scene. The runtime clears it before
// anything runs, and some scenes rely on those zeros.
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
