#pragma once

#include <cstdint>
#include <vector>

#include "runtime/display/PictureTracker.h"
#include "runtime/display/Scaler.h"
#include "runtime/display/ScalingMode.h"
#include "runtime/pc/Pc.h"

namespace rt {

// Draws the PC's display on the page's canvas as the window does: the picture at 4:3 in the
// middle, black around it, and after the first time only what changed (mode 13h rows, runs
// of text cells), copied to the canvas as the rectangles it covers.
class PagePresenter {
public:
    PagePresenter(ScalingMode mode, bool scanlines) : mode_(mode), scanlines_(scanlines) {}

    // True when something was drawn.
    bool present(const pc::Pc& pc, pc::BlinkPhase phase);
    // The canvas changed size: the next present draws all of it.
    void relayout() { layoutDirty_ = true; }

private:
    void layOut();

    ScalingMode mode_;
    bool scanlines_;
    bool layoutDirty_ = true;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgba_;
    Rect view_;
    PictureTracker tracker_;
    Scaler scaler_;
};

}  // namespace rt
