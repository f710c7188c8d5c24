#include "runtime/window/DisplayQueue.h"

#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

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

}  // namespace rt
