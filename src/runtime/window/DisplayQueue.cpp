#include "runtime/window/DisplayQueue.h"

#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#include <poll.h>
#endif

#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/LostDisplay.h"

namespace rt {
namespace {

// SDL keeps the X screen saver away (every 30 s) only as it looks at the connection itself, so it
// looks at least this often.
constexpr std::uint64_t kSdlLookIntervalUs = 1'000'000;

}  // namespace

DisplayQueue::DisplayQueue(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        display_ = info.info.x11.display;
    }
#else
    (void)window;
#endif
}

bool DisplayQueue::mayHaveEvents(std::uint64_t monoUs) {
    if (display_ == nullptr || displayLost() || monoUs - lookedUs_ >= kSdlLookIntervalUs) return true;
#ifdef SDL_VIDEO_DRIVER_X11
    // Reads what the connection holds into Xlib's queue, where SDL takes its events from, events
    // that arrived with an earlier reply included.
    return XEventsQueued(static_cast<Display*>(display_), QueuedAfterReading) > 0;
#else
    return true;
#endif
}

bool DisplayQueue::waitForEvents(int timeoutMs) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (display_ == nullptr || displayLost()) return false;
    auto* display = static_cast<Display*>(display_);
    // What SDL holds already, or Xlib read along with a reply, would not wake a wait on the connection.
    bool arrived = SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    // Sends what the window asked for first, as SDL's own wait does.
    if (!arrived) arrived = XEventsQueued(display, QueuedAfterFlush) > 0;
    if (!arrived && timeoutMs > 0) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // A signal ends it early: the caller looks at the time and the stop flag again.
        arrived = poll(&connection, 1, timeoutMs) > 0;
    }
    if (const std::uint64_t nowUs = monotonicUs(); arrived || nowUs - lookedUs_ >= kSdlLookIntervalUs) {
        SDL_PumpEvents();
        lookedUs_ = nowUs;
    }
    return true;
#else
    (void)timeoutMs;
    return false;
#endif
}

}  // namespace rt
