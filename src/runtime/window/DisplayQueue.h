#pragma once

#include <SDL.h>

#include <cstdint>

namespace rt {

// Whether the display connection has brought events that SDL has not taken yet. Each look SDL takes
// itself reads the connection several times over; this is one read that does not wait. SDL still
// looks now and then whatever this says, since it also keeps the screen saver away while it does.
// The window's waits for events wait on the connection here too.
class DisplayQueue {
public:
    explicit DisplayQueue(SDL_Window* window);
    // True when the connection holds events, or when that cannot be told (not X11, the display
    // lost, SDL's own look due).
    bool mayHaveEvents(std::uint64_t monoUs);
    // SDL has looked at the connection itself.
    void looked(std::uint64_t monoUs) { lookedUs_ = monoUs; }
    // Waits up to timeoutMs for an event, on the connection itself, and has SDL take what came
    // (and take its own look when due). SDL's own wait reads the connection a dozen times on each
    // side of it. False: this cannot wait here (not X11, the display lost); nothing was done.
    bool waitForEvents(int timeoutMs);

private:
    void* display_ = nullptr;  // the X11 Display SDL opened
    std::uint64_t lookedUs_ = 0;
};

}  // namespace rt
