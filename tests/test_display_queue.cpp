#include <gtest/gtest.h>
#include <poll.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/window/DisplayQueue.h"

// Last: Xlib's macros (None among them) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

constexpr int kArrivalWaitMs = 5000;

// Takes every event SDL can read now, until the connection is quiet.
void drainSdl() {
    for (int i = 0; i < 50; ++i) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Delay(20);
    }
}

// An event from another client, sent to the window; true once the server has taken it.
bool sendFromAnotherClient(Window window) {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(other, "LOADER_TEST", False);
    event.xclient.format = 32;
    const bool sent = XSendEvent(other, window, False, NoEventMask, &event) != 0;
    XSync(other, False);
    XCloseDisplay(other);
    return sent;
}

bool readable(Display* display) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    return poll(&fd, 1, kArrivalWaitMs) == 1;
}

// On a real X display (tests/window/on_display.sh gives it one): the look that lets the window
// leave SDL's own reading of the connection out must never miss an event, whether it is still in
// the connection or was read into Xlib's queue along with a reply.
TEST(DisplayQueue, SaysSoWhenTheConnectionHoldsEventsSdlHasNotTaken) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdlWindow = SDL_CreateWindow("display-queue", 0, 0, 64, 64, 0);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdlWindow, &info), SDL_TRUE);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;

    rt::DisplayQueue queue(sdlWindow);
    const std::uint64_t now = 10'000'000;
    drainSdl();
    queue.looked(now);
    EXPECT_FALSE(queue.mayHaveEvents(now)) << "a quiet connection";
    EXPECT_TRUE(queue.mayHaveEvents(now + 1'000'000)) << "SDL's own look is due now and then whatever the connection holds";

    // Still in the connection.
    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    EXPECT_TRUE(queue.mayHaveEvents(now));
    drainSdl();
    EXPECT_FALSE(queue.mayHaveEvents(now)) << "SDL took it";

    // Read along with the reply to a request of our own: the connection itself is empty again.
    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    XSync(display, False);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    EXPECT_EQ(poll(&fd, 1, 0), 0) << "the event is no longer in the connection";
    EXPECT_TRUE(queue.mayHaveEvents(now));
    drainSdl();
    EXPECT_FALSE(queue.mayHaveEvents(now));

    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The window's wait for events waits on the connection itself: it must end for an event still in
// the connection and for one Xlib has already read along with a reply (which leaves the
// connection quiet), and hand both to SDL. A wait that missed the second would sleep its whole
// timeout (here far longer than the test's own) with a key unread.
TEST(DisplayQueue, AWaitEndsForEveryEventAndHandsItToSdl) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* sdlWindow = SDL_CreateWindow("display-queue", 0, 0, 64, 64, 0);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(sdlWindow, &info), SDL_TRUE);
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;
    // ClientMessages reach the program as SDL's window-manager events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    constexpr int kLongerThanTheTestMs = 3'600'000;

    rt::DisplayQueue queue(sdlWindow);
    drainSdl();
    EXPECT_TRUE(queue.waitForEvents(0)) << "a quiet connection, nothing to wait for";
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_FALSE);

    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    ASSERT_TRUE(queue.waitForEvents(kLongerThanTheTestMs));
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_TRUE) << "still in the connection";
    drainSdl();

    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    XSync(display, False);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 0), 0) << "the event is no longer in the connection";
    ASSERT_TRUE(queue.waitForEvents(kLongerThanTheTestMs));
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_TRUE) << "read along with a reply";
    drainSdl();

    SDL_DestroyWindow(sdlWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
