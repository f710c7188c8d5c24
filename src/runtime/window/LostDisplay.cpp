#include "runtime/window/LostDisplay.h"

#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xlib.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/dos/StopRequest.h"

namespace rt {
namespace {

std::atomic<bool> lost{false};
std::atomic<int> exitCodeOnLoss{-1};

#ifdef SDL_VIDEO_DRIVER_X11
Window ourWindow = 0;

void endRun(const char* why) {
    if (!lost.exchange(true)) std::fprintf(stderr, "loader: %s; the run ends\n", why);
    requestStop();
}

// Any protocol error from here on is about a window that is no longer there.
int onXError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) endRun("the window was destroyed");
    return 0;
}

int onIOError(Display*) { return 0; }

// Returning, instead of the default exit, leaves a connection that refuses every further
// request; the run then ends at its next runtime call.
void onIOErrorExit(Display*, void*) {
    endRun("the display went away");
    if (const int code = exitCodeOnLoss.load(); code >= 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
}
#endif

}  // namespace

// Only an X display is watched: other systems' windows end the run through SDL's own events.
void watchForLostDisplay(SDL_Window* window) {
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    ourWindow = info.info.x11.window;
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onIOError);
    XSetIOErrorExitHandler(info.info.x11.display, onIOErrorExit, nullptr);
    // SDL passes on the X events it does not handle itself, the window's destruction among them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

void exitOnLostDisplay(int exitCode) { exitCodeOnLoss.store(exitCode); }

bool displayLost() { return lost.load(); }

bool isWindowDestroyed(const SDL_Event& event) {
#ifdef SDL_VIDEO_DRIVER_X11
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return false;
    const SDL_SysWMmsg& msg = *event.syswm.msg;
    if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != DestroyNotify) return false;
    if (msg.msg.x11.event.xdestroywindow.window != ourWindow) return false;
    endRun("the window was destroyed");
    return true;
#else
    (void)event;
    return false;
#endif
}

}  // namespace rt
