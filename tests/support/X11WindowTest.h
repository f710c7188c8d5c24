#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Last: Xlib's macros (None among them) would clash with names included before.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

// Tests of the window's own X11 code, on a real X display (tests/window/on_display.sh gives them
// one): an SDL window and the connection and window it has on the X server.
class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    }

    void TearDown() override {
        if (sdlWindow_ != nullptr) SDL_DestroyWindow(sdlWindow_);
        if (videoOpen_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void open(const char* title, int width, int height) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoOpen_ = true;
        sdlWindow_ = SDL_CreateWindow(title, 0, 0, width, height, 0);
        ASSERT_NE(sdlWindow_, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_EQ(SDL_GetWindowWMInfo(sdlWindow_, &info), SDL_TRUE);
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        display_ = info.info.x11.display;
        window_ = info.info.x11.window;
    }

    SDL_Window* sdlWindow_ = nullptr;
    Display* display_ = nullptr;
    Window window_ = 0;

private:
    bool videoOpen_ = false;
};
