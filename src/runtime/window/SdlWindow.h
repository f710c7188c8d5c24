#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/window/DisplayQueue.h"
#include "runtime/realtime/WindowOptions.h"
#include "runtime/window/WindowPresenter.h"

namespace rt {

// The SDL2 window itself: opened at a 4:3 size that suits the desktop, with its
// presenter, its title bar and full screen.
class SdlWindow {
public:
    // Nothing, with the reason in error, when the host has no display.
    static std::unique_ptr<SdlWindow> open(const WindowOptions& options, std::string& error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    WindowPresenter& presenter() { return *presenter_; }
    DisplayQueue& displayQueue() { return *displayQueue_; }
    void toggleFullscreen();
    // How the user leaves the window, for the next run to start from.
    WindowState state() const;
    // The title bar: [PAUSED], [MUTED] and [REC] while they hold.
    void showStates(bool paused, bool muted, bool recording);
    // The mouse pointer shows while it moves and hides over the picture after a while without
    // motion, and at once on going full screen.
    void pointerMoved(int windowX, int windowY, std::uint64_t monoUs);
    void hideIdlePointer(std::uint64_t monoUs);

private:
    SdlWindow() = default;
    WindowState current() const;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WindowPresenter> presenter_;
    std::unique_ptr<DisplayQueue> displayQueue_;
    bool fullscreen_ = false;
    WindowState windowed_;  // the size and place out of full screen, kept while in it
    std::string title_;
    bool pointerShown_ = true;
    std::uint64_t lastMotionUs_ = 0;
    int pointerX_ = -1;  // on the desktop, when it last moved
    int pointerY_ = -1;
    std::uint64_t settlingUntilUs_ = 0;  // a full-screen switch is under way
};

}  // namespace rt
