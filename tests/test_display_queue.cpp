#include <gtest/gtest.h>
#include <poll.h>

#include <cstdint>

#include "runtime/window/DisplayQueue.h"
#include "support/X11WindowTest.h"

namespace {

class DisplayQueue : public X11WindowTest {};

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

// An event from another client that Xlib reads into its queue along with the reply to a request
// of ours, which leaves the connection itself quiet.
void sendReadAlongWithAReply(Display* display, Window window) {
    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    XSync(display, False);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 0), 0) << "the event is no longer in the connection";
}

// On a real X display (tests/window/on_display.sh gives it one): the look that lets the window
// leave SDL's own reading of the connection out must never miss an event, whether it is still in
// the connection or was read into Xlib's queue along with a reply.
TEST_F(DisplayQueue, SaysSoWhenTheConnectionHoldsEventsSdlHasNotTaken) {
    ASSERT_NO_FATAL_FAILURE(open("display-queue", 64, 64));
    Display* display = display_;
    const Window window = window_;

    rt::DisplayQueue queue(sdlWindow_);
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
    ASSERT_NO_FATAL_FAILURE(sendReadAlongWithAReply(display, window));
    EXPECT_TRUE(queue.mayHaveEvents(now));
    drainSdl();
    EXPECT_FALSE(queue.mayHaveEvents(now));

}

// The window's wait for events waits on the connection itself: it must end for an event still in
// the connection and for one Xlib has already read along with a reply (which leaves the
// connection quiet), and hand both to SDL. A wait that missed the second would sleep its whole
// timeout (here far longer than the test's own) with a key unread.
TEST_F(DisplayQueue, AWaitEndsForEveryEventAndHandsItToSdl) {
    ASSERT_NO_FATAL_FAILURE(open("display-queue", 64, 64));
    Display* display = display_;
    const Window window = window_;
    // ClientMessages reach the program as SDL's window-manager events.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    constexpr int kLongerThanTheTestMs = 3'600'000;

    rt::DisplayQueue queue(sdlWindow_);
    drainSdl();
    EXPECT_TRUE(queue.waitForEvents(0)) << "a quiet connection, nothing to wait for";
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_FALSE);

    ASSERT_TRUE(sendFromAnotherClient(window));
    ASSERT_TRUE(readable(display));
    ASSERT_TRUE(queue.waitForEvents(kLongerThanTheTestMs));
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_TRUE) << "still in the connection";
    drainSdl();

    ASSERT_NO_FATAL_FAILURE(sendReadAlongWithAReply(display, window));
    ASSERT_TRUE(queue.waitForEvents(kLongerThanTheTestMs));
    EXPECT_EQ(SDL_HasEvent(SDL_SYSWMEVENT), SDL_TRUE) << "read along with a reply";
    drainSdl();
}

}  // namespace
