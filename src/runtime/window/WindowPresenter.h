#pragma once

#include <SDL.h>

#include "runtime/pc/Pc.h"
#include "runtime/pc/VgaOutput.h"
#include "runtime/window/PictureTracker.h"
#include "runtime/window/Scaler.h"
#include "runtime/window/ScalingMode.h"

namespace rt {

// Draws the PC's display into the window's surface: the picture at 4:3 in the
// middle, black around it, and after the first time only what changed, uploaded
// as the rectangles it covers.
class WindowPresenter {
public:
    WindowPresenter(SDL_Window* window, ScalingMode mode, bool scanlines);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Shows what changed since the last call; false when nothing did.
    bool present(const pc::Pc& pc, pc::BlinkPhase phase);
    // The window's size or contents were lost: the next present redraws all of it.
    void relayout() { layoutDirty_ = true; }
    const pc::Image& picture() const { return tracker_.picture(); }

private:
    bool prepareSurface();

    SDL_Window* window_;
    ScalingMode mode_;
    bool scanlines_;
    bool layoutDirty_ = true;
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* staging_ = nullptr;  // when the window's surface is not 32-bit
    PixelLayout layout_;
    Rect view_;
    PictureTracker tracker_;
    Scaler scaler_;
    std::vector<SDL_Rect> uploads_;
};

}  // namespace rt
