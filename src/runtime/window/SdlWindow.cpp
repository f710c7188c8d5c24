#include "runtime/window/SdlWindow.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "runtime/display/Scaler.h"
#include "runtime/platform/Environment.h"
#include "runtime/platform/StderrHold.h"
#include "runtime/window/DisplayDeadline.h"
#include "runtime/window/LostDisplay.h"
#include "runtime/realtime/MonotonicClock.h"
#include "runtime/window/WindowIcon.h"

namespace rt {
namespace {

// The default window: the largest 4:3 within this share of the desktop.
constexpr int kDesktopSharePercent = 85;
constexpr int kFallbackWidth = 960;
constexpr int kFallbackHeight = 720;
constexpr int kSmallestWidth = kSmallestWindow.width;
constexpr int kSmallestHeight = kSmallestWindow.height;
// The pointer hides after this long without motion.
constexpr std::uint64_t kPointerIdleUs = 2'000'000;
// Motion this soon after switching full screen comes from the switch, not the mouse.
constexpr std::uint64_t kSettlingUs = 500'000;
// A display that has not answered by then is stuck: a working one answers in well under a second.
constexpr std::chrono::milliseconds kDisplayDeadline{5000};

// The show reads keys, never text, so the X input method SDL opens for the
// user's locale is of no use to it; in a UTF-8 locale Xlib first parses the
// whole compose table, which made up half of the start-up. In the C locale it
// has next to nothing to read. The locale is the environment's again at once.
bool initVideoInCLocale() {
    const char* was = std::getenv("LC_ALL");
    const std::optional<std::string> saved = was != nullptr ? std::optional<std::string>(was) : std::nullopt;
    platform::setVariable("LC_ALL", "C");
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (saved) {
        platform::setVariable("LC_ALL", saved->c_str());
    } else {
        platform::removeVariable("LC_ALL");
    }
    return ok;
}

// The display SDL will open, as the environment names it.
std::string displayName() {
    const char* x11 = std::getenv("DISPLAY");
    if (x11 != nullptr && *x11 != '\0') return std::string(x11) + " (DISPLAY)";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') return std::string(wayland) + " (WAYLAND_DISPLAY)";
    return "of the desktop";
}

// Why no window could open although SDL started: nothing to show it on.
std::string noDisplayReason() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 != nullptr && *x11 != '\0') return std::string("cannot reach the display ") + x11 + " (DISPLAY): is its X server running?";
    if (wayland != nullptr && *wayland != '\0') return std::string("cannot reach the display ") + wayland + " (WAYLAND_DISPLAY)";
    return "no display to open a window on (DISPLAY is not set)";
}

// What SDL or the system said while failing, when it said anything, after our own reason.
std::string heldBack(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& ch : text) {
        if (ch == '\n') ch = ';';
    }
    return text.empty() ? text : " (" + text + ")";
}

struct Placement {
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = kFallbackWidth;
    int height = kFallbackHeight;
};

// The display showing a window's centre, if any does: a monitor may have gone since a place was remembered.
std::optional<int> displayHolding(int x, int y, int width, int height) {
    const SDL_Point centre{x + width / 2, y + height / 2};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&centre, &bounds)) return i;
    }
    return std::nullopt;
}

// The size and place asked for, within the usable area of the display the window lands on;
// else the largest 4:3 within 85% of the desktop, centred.
Placement openingPlacement(const WindowOptions& options) {
    Placement placement;
    SDL_Rect usable{};
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (options.size) {
        placement.width = options.size->width;
        placement.height = options.size->height;
    } else if (known) {
        const Rect fit = fitFourByThree(usable.w * kDesktopSharePercent / 100, usable.h * kDesktopSharePercent / 100);
        placement.width = fit.w;
        placement.height = fit.h;
    }
    if (options.position) {
        if (const auto display = displayHolding(options.position->x, options.position->y, placement.width, placement.height)) {
            placement.x = options.position->x;
            placement.y = options.position->y;
            known = SDL_GetDisplayUsableBounds(*display, &usable) == 0 && usable.w > 0 && usable.h > 0;
        }
    }
    if (options.size && known) {
        placement.width = std::min(placement.width, usable.w);
        placement.height = std::min(placement.height, usable.h);
    }
    placement.width = std::max(placement.width, kSmallestWidth);
    placement.height = std::max(placement.height, kSmallestHeight);
    return placement;
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowOptions& options, std::string& error) {
    // The host program handles SIGINT and SIGTERM itself; the window path avoids
    // software OpenGL, which costs far more than the surface it would stand in for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Until the window exists, each step waits on the display server's answers.
    const DisplayDeadline deadline(kDisplayDeadline, displayName());
    platform::StderrHold chatter;
    if (!initVideoInCLocale()) {
        error = std::string("cannot open a window: ") + SDL_GetError() + heldBack(chatter.release());
        return nullptr;
    }
    // Without a display SDL falls back on drivers that show nothing; those only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = noDisplayReason();
        return nullptr;
    }
    chatter.release();
    std::unique_ptr<SdlWindow> sdl(new SdlWindow());
    sdl->fullscreen_ = options.fullscreen;

    const Placement placement = openingPlacement(options);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl->window_ = SDL_CreateWindow("loader", placement.x, placement.y, placement.width, placement.height, flags);
    if (sdl->window_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    setWindowIcon(sdl->window_);
    SDL_SetWindowMinimumSize(sdl->window_, kSmallestWidth, kSmallestHeight);
    SDL_SetWindowMaximumSize(sdl->window_, kLargestWindow.width, kLargestWindow.height);
    watchForLostDisplay(sdl->window_);
    sdl->displayQueue_ = std::make_unique<DisplayQueue>(sdl->window_);
    sdl->presenter_ = std::make_unique<WindowPresenter>(sdl->window_, options.scaling, options.scanlines);
    sdl->title_ = "loader";
    sdl->windowed_.size = {placement.width, placement.height};
    if (placement.x != SDL_WINDOWPOS_CENTERED) sdl->windowed_.position = WindowPosition{placement.x, placement.y};
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        sdl->pointerShown_ = false;
    }
    sdl->lastMotionUs_ = monotonicUs();
    return sdl;
}

SdlWindow::~SdlWindow() {
    presenter_.reset();
    // With the display gone, the program's end takes the window with it.
    if (displayLost()) return;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::toggleFullscreen() {
    if (!fullscreen_) windowed_ = current();
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "loader: cannot switch to %s: %s\n", fullscreen_ ? "full screen" : "a window", SDL_GetError());
        fullscreen_ = !fullscreen_;
    }
    if (fullscreen_) {
        SDL_ShowCursor(SDL_DISABLE);
        pointerShown_ = false;
    }
    settlingUntilUs_ = monotonicUs() + kSettlingUs;
}

// SDL keeps the size, place and frame its window events last reported: asking needs no word
// with the X server, which may be gone by now.
WindowState SdlWindow::current() const {
    WindowState state;
    SDL_GetWindowSize(window_, &state.size.width, &state.size.height);
    int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    // The place asked for at the start is the frame's, as the window manager places a new window:
    // the picture's own corner would move the window down by its title bar every run.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = 0;
    state.position = WindowPosition{x - left, y - top};
    return state;
}

WindowState SdlWindow::state() const {
    WindowState state = fullscreen_ ? windowed_ : current();
    state.fullscreen = fullscreen_;
    return state;
}

void SdlWindow::pointerMoved(int windowX, int windowY, std::uint64_t monoUs) {
    // Only the mouse moving counts: the window moving or resizing under a still pointer
    // (going full screen) makes motion events too, with the same place on the desktop.
    int left = 0, top = 0;
    SDL_GetWindowPosition(window_, &left, &top);
    const int x = left + windowX;
    const int y = top + windowY;
    const bool still = x == pointerX_ && y == pointerY_;
    pointerX_ = x;
    pointerY_ = y;
    // Going full screen, SDL reports the pointer where it was in the window before.
    if (still || monoUs < settlingUntilUs_) return;
    lastMotionUs_ = monoUs;
    if (!pointerShown_) SDL_ShowCursor(SDL_ENABLE);
    pointerShown_ = true;
}

void SdlWindow::hideIdlePointer(std::uint64_t monoUs) {
    if (!pointerShown_ || monoUs < lastMotionUs_ + kPointerIdleUs) return;
    SDL_ShowCursor(SDL_DISABLE);
    pointerShown_ = false;
}

void SdlWindow::showStates(bool paused, bool muted, bool recording) {
    std::string wanted = "loader";
    if (paused) wanted += " [PAUSED]";
    if (muted) wanted += " [MUTED]";
    if (recording) wanted += " [REC]";
    if (wanted == title_) return;
    title_ = wanted;
    SDL_SetWindowTitle(window_, title_.c_str());
}

}  // namespace rt
