#pragma once

#include <SDL.h>

namespace rt {

// Gives the window the show's logo as its icon, for the title bar and the task switcher.
// Without it the window manager shows a generic one; a failure here is not worth a word.
void setWindowIcon(SDL_Window* window);

}  // namespace rt
