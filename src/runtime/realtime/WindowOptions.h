#pragma once

#include <optional>

#include "runtime/display/ScalingMode.h"

namespace rt {

// In the desktop's screen coordinates: the picture's area, without the frame.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The window is never made smaller than this.
inline constexpr WindowSize kSmallestWindow{320, 240};
// Nor larger than this, in pixels: past 8K on either side. Its 32-bit surface (256 MB at most)
// stays within what SDL addresses with an int.
inline constexpr WindowSize kLargestWindow{8192, 8192};

// The top-left corner of the window's frame (its title bar and borders), where the window manager
// puts a new window asked to open there.
struct WindowPosition {
    int x = 0;
    int y = 0;
    bool operator==(const WindowPosition&) const = default;
};

// How the window shows the picture, as the command line and the remembered settings ask.
struct WindowOptions {
    ScalingMode scaling = ScalingMode::Sharp;
    bool fullscreen = false;
    bool scanlines = false;
    // Out of full screen; without them the window is the largest 4:3 that suits the desktop, centred.
    std::optional<WindowSize> size;
    std::optional<WindowPosition> position;
};

// How the user left the window: its size and place out of full screen (no place when it never
// had one of its own), and whether it is in full screen.
struct WindowState {
    WindowSize size;
    std::optional<WindowPosition> position;
    bool fullscreen = false;
};

}  // namespace rt
