#pragma once

namespace show {

// The breakout that plays by itself on the credits until a key is waiting;
// the key is left for the closing steps.
void textbreakout();

}  // namespace show
