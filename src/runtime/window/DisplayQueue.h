#pragma once

#include <SDL.h>

#include <cstdint>

namespace rt {

// Whether the display connection has brought events that SDL has not taken yet. Each look SDL takes
// itself reads the connection several times over; this is one read that does not wait. SDL still
// looks now and then whatever this says, since it also keeps the screen saver away while it does.
class DisplayQueue {
public:
    explicit DisplayQueue(SDL_Window* window);
    // True when the connection holds events, or when that cannot be told (not X11, the display
    // lost, SDL's own look due).
    bool mayHaveEvents(std::uint64_t monoUs);
    // SDL has looked at the connection itself.
    void looked(std::uint64_t monoUs) { lookedUs_ = monoUs; }

private:
    void* display_ = nullptr;  // the X11 Display SDL opened
    std::uint64_t lookedUs_ = 0;
};

}  // namespace rt
