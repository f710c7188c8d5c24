#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "runtime/display/PictureTracker.h"
#include "runtime/display/Scaler.h"
#include "runtime/display/ScalingMode.h"
#include "runtime/display/VgaOutput.h"
#include "runtime/pc/Pc.h"
#include "runtime/realtime/LiveScreen.h"
#include "runtime/realtime/WindowOptions.h"
#include "runtime/window/SurfacePut.h"

namespace rt {

// Draws the PC's display into the window's surface: the picture at 4:3 in the
// middle, black around it, and after the first time only what changed, uploaded
// as the rectangles it covers. A present can be spread over several calls, each
// stopping at its time limit, so that drawing never makes a Delay longer; the
// picture is uploaded once all of it is drawn, one frame of the show at a time.
class WindowPresenter final : public LiveScreen {
public:
    WindowPresenter(SDL_Window* window, ScalingMode mode, bool scanlines);
    ~WindowPresenter() override;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    Result present(const pc::Pc& pc, pc::BlinkPhase phase, std::uint64_t limitUs = kNoLimit) override;
    bool busy() const override { return !pending_.empty() || uploadDue_; }
    void relayout() override { layoutDirty_ = true; }
    const pc::Image& picture() const override { return tracker_.picture(); }

private:
    bool prepareSurface();
    bool oversized();
    bool upload();

    SDL_Window* window_;
    ScalingMode mode_;
    bool scanlines_;
    bool layoutDirty_ = true;
    bool wholeUpload_ = false;
    bool uploadDue_ = false;
    SDL_Surface* surface_ = nullptr;
    SDL_Surface* staging_ = nullptr;  // when the window's surface is not 32-bit
    PixelLayout layout_;
    Rect view_;
    PictureTracker tracker_;
    Scaler scaler_;
    SurfacePut put_;
    std::vector<Rect> pending_;  // picture rectangles still to draw, last first
    std::vector<SDL_Rect> uploads_;
    std::uint64_t bandCostUs_ = 200;
    std::uint64_t uploadCostUs_ = 1000;
    WindowSize shrunkFrom_;  // the last oversized size the window was asked to leave
};

}  // namespace rt
