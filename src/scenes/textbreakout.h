#pragma once

namespace show {

// The breakout that plays by itself on the credits until a key is waiting;
// the key is left for the closing steps.
void textbreakout();

// One frame of the breakout: the four hit tests, the move, the paddle, the
// ball, the 20 ms wait and the silencing.
void breakoutframe();

}  // namespace show
