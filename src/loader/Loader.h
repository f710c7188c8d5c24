#pragma once

namespace show {

// The text warning that offers a way out before the show.
void warning();
// The whole program after the runtime's start-up: warning, scenes, closing steps.
void runLoader();

}  // namespace show
