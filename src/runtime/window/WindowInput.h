#pragma once

#include <SDL.h>

#include <cstdint>

#include "runtime/pc/Pc.h"
#include "runtime/realtime/LiveShow.h"
#include "runtime/window/SdlWindow.h"

namespace rt {

// SDL's events as the show sees them: keys, the Pause key and Ctrl-Break for the show, the
// window's own keys, and the window being resized, uncovered or closed.
class WindowInput {
public:
    explicit WindowInput(SdlWindow& window) : window_(window) {}

    // One look at the host's events and what they bring. fresh: the wait for events that just
    // ended had SDL take whatever came, so only what SDL holds is taken.
    void take(LiveShow& show, pc::Pc& pc, std::uint64_t monoUs, bool fresh);

private:
    void handle(LiveShow& show, pc::Pc& pc, const SDL_Event& event);
    void keyDown(LiveShow& show, pc::Pc& pc, const SDL_Keysym& key);
    // The window's own keys, which the show never sees: true when key was one.
    bool hostKey(LiveShow& show, const pc::Pc& pc, const SDL_Keysym& key);

    SdlWindow& window_;
    bool toldAudioGone_ = false;
};

}  // namespace rt
