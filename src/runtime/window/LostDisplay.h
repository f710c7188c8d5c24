#pragma once

#include <SDL.h>

namespace rt {

// Xlib's own answer to a destroyed window or a lost X server is to end the program on the
// spot, leaving every capture unfinished. Watched here, either ends the run as closing the
// window does: a stop request, then the usual clean end with exit code 255.
void watchForLostDisplay(SDL_Window* window);
// The run is over with this exit code, its captures complete, and the window is about to be taken
// down. Should the display go away now, SDL's teardown would wait on it for ever, turning at full
// speed: the program ends there instead, with this code.
void exitOnLostDisplay(int exitCode);
// The window or the whole display is gone: nothing more may be asked of the X server
// (tearing down the window would wait for an answer that never comes).
bool displayLost();
// An SDL event says the window was destroyed under us (by another X client).
bool isWindowDestroyed(const SDL_Event& event);

}  // namespace rt
